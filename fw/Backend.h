// What a window backend provides to the neutral framework files besides the
// control values of fw/ControlAccess.h: the platform's own modal dialogs, the
// start and end of the wait state and the program's start. Only fw/ uses it.
#pragma once

#include <optional>
#include <string>

namespace steprig {

struct FileDialogCall;
struct MessageBoxCall;

// Shows the platform's open or save dialog; the chosen path, or nothing when
// the operator cancelled.
std::optional<std::string> RunFileDialog(const FileDialogCall& call);
// Shows the platform's message box; IDOK, IDYES or IDNO.
int RunMessageBox(const MessageBoxCall& call);

// The outermost BeginWaitCursor, once the wait counts as shown: the busy
// cursor on, input dropped.
void StartWaitState();
// The outermost EndWaitCursor, while the wait still counts as shown: input
// that arrived during the wait is dropped, so that none of it acts afterwards.
void DropWaitInput();
// Then, once the wait no longer counts as shown: the cursor and input back.
void EndWaitState();

// Called by CWinApp::Run before anything else: the program's name from then
// on is `program`, or where it is empty the executable's base name.
void StartProgram(const std::string& program);

} // namespace steprig
