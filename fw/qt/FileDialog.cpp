#include "fw/FileDialog.h"
#include "fw/Backend.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace steprig {

namespace {

// A name with wildcards is a pattern, not a file: the dialog takes it as the
// filter to show, as the initial "*.txt" is meant, instead of handing back a
// file literally named "*.txt".
bool IsPattern(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// The usual titles of the two standard dialogs.
QString Title(const FileDialogCall& call) {
    return call.open ? QStringLiteral("Open") : QStringLiteral("Save As");
}

} // namespace

std::optional<std::string> RunFileDialog(const FileDialogCall& call) {
    QFileDialog dlg(QApplication::activeWindow(), Title(call), QDir::currentPath());
    dlg.setAcceptMode(call.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(call.open && (call.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                  : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(call.flags & OFN_OVERWRITEPROMPT));
    dlg.setNameFilter(QString::fromStdString(call.filter));
    dlg.setDefaultSuffix(QString::fromStdString(call.defExt));
    dlg.selectFile(QString::fromStdString(call.fileName));
    for (;;) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return std::nullopt;
        const QFileInfo chosen(dlg.selectedFiles().first());
        if (!IsPattern(chosen.fileName()))
            return QDir::toNativeSeparators(chosen.filePath()).toStdString();
        dlg.setDirectory(chosen.absolutePath());
        dlg.setNameFilter(chosen.fileName());
        dlg.selectFile(chosen.fileName());
    }
}

} // namespace steprig
