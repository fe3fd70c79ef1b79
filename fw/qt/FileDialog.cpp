#include "fw/FileDialog.h"

#include "fw/CommandIds.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace steprig {

namespace {

FileDialogHook& Hook() {
    static FileDialogHook hook;
    return hook;
}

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

std::optional<std::string> RunQtDialog(const FileDialogCall& call) {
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

} // namespace

CFileDialog::CFileDialog(bool bOpenFileDialog, const char* defExt, const char* fileName,
                         unsigned flags, const char* filter)
    : m_call{bOpenFileDialog, defExt ? defExt : "", fileName ? fileName : "", filter ? filter : "",
             flags} {}

int CFileDialog::DoModal() {
    const std::optional<std::string> path = Hook() ? Hook()(m_call) : RunQtDialog(m_call);
    if (!path || path->empty())
        return IDCANCEL;
    m_path = *path;
    return IDOK;
}

void SetFileDialogHook(FileDialogHook hook) {
    Hook() = std::move(hook);
}

} // namespace steprig
