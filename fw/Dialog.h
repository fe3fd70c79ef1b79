// A modal dialog built from a template: controls found by number, values
// exchanged through DoDataExchange, commands routed to handlers. The window
// itself is the platform's (CDialogWindow); this header names none of it.
#pragma once

#include "fw/CommandIds.h"
#include "fw/DialogTemplate.h"
#include "fw/Icon.h"
#include "fw/Menu.h"

#include <functional>
#include <memory>
#include <vector>

namespace steprig {

class CDataExchange;
class CDialogWindow;

// The notifications a handler can be routed to.
enum class Notify {
    Clicked,  // a button was clicked
    SetFocus, // an edit gained the focus through the operator or the program
    DropDown, // a drop-down list is about to open
};

class CDialog {
public:
    explicit CDialog(const DialogTemplate& dialogTemplate);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Builds the window, runs OnInitDialog and then the modal run; returns
    // the result given to EndDialog (IDOK, IDCANCEL).
    int DoModal();
    // Ends the modal run.
    void EndDialog(int result);
    // The result of the last EndDialog; 0 while the window runs.
    int Result() const { return m_nResult; }

    // Takes the values from the controls (true) or puts them in (false).
    // Taking stops at the first field that is not a number, with a message
    // and the focus put there; returns false then.
    bool UpdateData(bool bSaveAndValidate = true);

    // Called when values are exchanged; the base exchanges nothing.
    virtual void DoDataExchange(CDataExchange* pDX);
    // Called once the window is built; the base puts the values in.
    virtual bool OnInitDialog();
    // Called for the OK command (button 1 or Enter); the base takes the
    // values and ends the run with IDOK if they pass.
    virtual void OnOK();
    // Called for the cancel command (Esc or the close box); ends with IDCANCEL.
    virtual void OnCancel();
    // Called for an entry of the system menu; the base handles SC_CLOSE.
    virtual void OnSysCommand(unsigned id);

    // The system menu's entries. Where the desktop offers programs no system
    // menu, the window shows them as its context menu.
    CMenu* GetSystemMenu() { return &m_systemMenu; }
    // The window's icon, large and small alike.
    void SetIcon(const CIcon& icon);
    // The caption the window is built with instead of the template's; set
    // before DoModal.
    void SetCaption(const std::string& caption) { m_strCaption = caption; }
    // The template's caption, or the one given to SetCaption.
    std::string Caption() const;
    // Opens the window `step` caption heights right of and below where it
    // would open, so that the windows of several programs do not lie
    // exactly on top of each other; set before DoModal.
    void SetPlacementStep(int step) { m_nPlacementStep = step; }
    int PlacementStep() const { return m_nPlacementStep; }

    // Routes a notification of control id to a handler.
    void OnCommand(Notify code, int id, std::function<void()> handler);
    // Sets the focus to control id.
    void GotoDlgCtrl(int id);
    // Runs fn once the window's event loop has the control again (after
    // the window has been shown, when called from OnInitDialog).
    void PostCall(std::function<void()> fn);
    // Runs fn every ms milliseconds from the window's event loop, also while
    // a message box or a move's wait runs it, until the window is gone.
    // Called once the window is built (from OnInitDialog); one timer a
    // dialog: a later call replaces it, and ms <= 0 stops it.
    void SetTimer(int ms, std::function<void()> fn);
    // Runs fn from the window's event loop whenever `descriptor` turns
    // readable (Linux); one a dialog. False where the platform cannot.
    bool WatchReadable(int descriptor, std::function<void()> fn);
    // A call that any thread may make, as often as it likes, to have fn run
    // from the window's event loop, also while a message box or a move's
    // wait runs it; one fn a dialog. Once the window is gone it does
    // nothing. Empty before the window is built.
    std::function<void()> Waker(std::function<void()> fn);

    // The window; null until DoModal has built it.
    CDialogWindow* Window() const { return m_pWnd.get(); }

    // True while a failed exchange reports its field; UpdateData and focus
    // notifications do nothing then, so that no loop of messages arises.
    bool IsReportingFailure() const { return m_bReportingFailure; }

private:
    struct Route {
        Notify code;
        int id;
        std::function<void()> handler;
    };

    void BuildWindow();
    void ConnectRoutes();

    const DialogTemplate& m_template;
    std::unique_ptr<CDialogWindow> m_pWnd;
    std::vector<Route> m_routes;
    std::function<void()> m_timer;
    std::function<void()> m_readable;
    std::shared_ptr<std::function<void()>> m_woken;
    CMenu m_systemMenu;
    std::string m_strCaption;
    int m_nResult = 0;
    int m_nPlacementStep = 0;
    bool m_bReportingFailure = false;

    friend class CDataExchange;
    friend class CDialogWindow;
};

} // namespace steprig
