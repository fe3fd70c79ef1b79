// Whether the operator is being asked something: a message box, a file
// dialog or a dialog over the window is open. Requests that reach the window
// from outside its input (scripts) are refused meanwhile, so that nothing
// changes under the operator's answer.
#pragma once

namespace steprig {

// Counts one modal box or dialog for as long as it lives.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

bool IsModalOpen();

} // namespace steprig
