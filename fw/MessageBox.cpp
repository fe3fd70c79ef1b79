/*
 * Shows a message box captioned with the program's name and counts it as modal while it lasts. A
 * test hook answers it instead when one is set.
 */
#include "fw/MessageBox.h"

#include "fw/Backend.h"
#include "fw/ModalState.h"
#include "fw/WinApp.h"

namespace steprig {

namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

} // namespace

int ShowMessageBox(const std::string& text, unsigned type) {
    const MessageBoxCall call{text, ProgramName(), type};
    const ModalScope modal;
    if (Hook())
        return Hook()(call);
    return RunMessageBox(call);
}

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

} // namespace steprig
