#include "fw/FileDialog.h"

#include "fw/CommandIds.h"
#include "fw/WinApp.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace steprig {

namespace {

FileDialogHook& Hook() {
    static FileDialogHook hook;
    return hook;
}

std::optional<std::string> RunQtDialog(const FileDialogCall& call) {
    QFileDialog dlg(QApplication::activeWindow(), QString::fromStdString(ProgramName()),
                    QDir::currentPath());
    dlg.setAcceptMode(call.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(call.open && (call.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                  : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(call.flags & OFN_OVERWRITEPROMPT));
    dlg.setNameFilter(QString::fromStdString(call.filter));
    dlg.setDefaultSuffix(QString::fromStdString(call.defExt));
    dlg.selectFile(QString::fromStdString(call.fileName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dlg.selectedFiles().first()).toStdString();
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
