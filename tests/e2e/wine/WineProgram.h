// One Steprig.exe under wine in a WineSession, driven like an operator:
// clicks at the control rectangles the program itself wrote, keys, message
// boxes and file dialogs. Field texts are read the way an operator copies
// them: select all in the field, Ctrl+C, and the X clipboard. A message box
// copies nothing under wine; its text comes from wine's own trace of it in
// the program's log.
#pragma once

#include "WineSession.h"

#include <string>
#include <vector>

namespace steprig::e2e {

class WineProgram {
public:
    explicit WineProgram(WineSession& session) : m_s(session) {}

    // The words after Steprig.exe and the main window's caption they give,
    // for the starts after.
    void SetArguments(const std::vector<std::string>& args, const std::string& title) {
        m_args = args;
        m_title = title;
    }
    // Starts Steprig.exe in the working folder and waits for its main
    // window and the layout of template 102.
    bool Start(std::string& error);
    // Start, for a program that shows one message box as it starts: waits for
    // the main window (the larger of the two) and the box.
    bool StartWithBox(std::string& error);
    // Ends the program with SIGKILL, as a crash would.
    void Kill();
    // Start, Connect, and the connect bytes at the simulator.
    bool StartConnected(std::string& error);
    bool Running() { return m_process.Running(); }
    WindowId MainWindow() const { return m_main; }
    const DialogLayout& Layout() const { return m_layout; }
    // The exit status; -1 when the program has not ended within timeoutMs.
    int Wait(int timeoutMs) { return m_process.Wait(timeoutMs); }

    // A click into the middle of control `id`.
    bool Click(int id);
    // A key to the main window ("Escape", "End", "Down").
    bool Key(const std::string& key) { return KeyTo(m_main, key); }
    // Replaces the text of edit `id`: click into it, select the text, type.
    bool TypeInto(int id, const std::string& text);
    // Types into the control that has the focus, as it is.
    bool Type(const std::string& text) {
        return KeyTo(m_main, "") && m_s.Desktop().Type(m_main, text);
    }
    // The text of edit `id`, read-only ones included; empty when unreadable.
    std::string FieldText(int id);

    // The message boxes (windows titled "Steprig" besides the main one),
    // once exactly `count` are shown or timeoutMs has passed.
    std::vector<WindowId> WaitBoxes(size_t count, int timeoutMs);
    // The text of the message box shown last, once exactly one is shown;
    // empty when there is none.
    std::string BoxText(int timeoutMs);
    // Presses `key` in the one message box shown: "Return" for OK or Yes,
    // "Escape" for No.
    bool AnswerBox(const std::string& key, int timeoutMs);
    // Waits for the file dialog titled `title` ("Save As", "Open"), types
    // the Windows path of `linuxPath` as its file name and presses Enter.
    bool ChooseFile(const std::string& title, const std::string& linuxPath, int timeoutMs);

    // What wine and the program have written so far.
    std::string Output() const;

    // A PNG of the main window in the screenshot folder; its path, or empty.
    std::string Screenshot(const std::string& name);

private:
    // Starts the program and waits until it shows `count` windows; the
    // largest is the main one.
    bool StartShowing(size_t count, std::string& error);
    bool KeyTo(WindowId w, const std::string& key);
    std::string CopiedText(WindowId w);

    WineSession& m_s;
    ChildProcess m_process;
    std::string m_output; // wine's output and the program's
    WindowId m_main = 0;
    DialogLayout m_layout;
    std::vector<std::string> m_args;
    std::string m_title = "Steprig";
};

} // namespace steprig::e2e
