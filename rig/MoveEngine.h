// The one owner of the port: every request that talks to the controller (a
// GO, a home return, a position set, a served request) runs on the engine's
// own thread, chunk by chunk, and never calls up into a front end. What the
// operator must see or answer (messages, questions, the busy state, each
// chunk's progress) and the request's end reach the front end as events it
// takes in its own loop with TakeEvents(); a question blocks the request
// until the front end has answered it. A stop stays a flag the link reads
// between chunks, set from the front end's thread.
#pragma once

#include "link/Operator.h"
#include "rig/RigSnapshot.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace steprig {

class MoveEngine {
public:
    // `front` is the front end's operator: every call the request makes of
    // Operator() reaches it in the front end's loop.
    explicit MoveEngine(IOperator& front);
    // Close().
    ~MoveEngine();
    MoveEngine(const MoveEngine&) = delete;
    MoveEngine& operator=(const MoveEngine&) = delete;

    // The operator to make the rig with. Called on the engine's thread it
    // relays to the front end; called on any other thread it is the front
    // end's operator itself.
    IOperator& Operator() { return m_relay; }

    // Taken at Start and on the engine's thread with every event; the
    // front end's copy, Shown(), is the one of the event it takes last.
    void SnapshotBy(std::function<RigSnapshot()> take) { m_take = std::move(take); }
    // What a front end reads of the rig while Busy(); front end only.
    const RigSnapshot& Shown() const { return m_shown; }

    // Called from the engine's thread each time an event waits; the front
    // end's loop then calls TakeEvents(). Set before the first Start.
    void WakeBy(std::function<void()> wake) { m_wake = std::move(wake); }

    // Runs `request` on the engine's thread; `done` runs in TakeEvents()
    // after every event of the request. False, running nothing, while busy.
    bool Start(std::function<void()> request, std::function<void()> done = {});
    // From Start until its `done` has run: one busy state for every front
    // end.
    bool Busy() const { return m_busy; }
    // Carries out the events that have arrived, in order; front end only.
    void TakeEvents();
    // Waits for the request in flight, a question still open answered No,
    // and ends the thread; no event is carried out after it. For a front end
    // whose rig goes before the engine does.
    void Close();

private:
    class Relay : public IOperator {
    public:
        explicit Relay(MoveEngine& engine) : m_engine(engine) {}
        void ShowMessage(const std::string& text) override;
        bool AskYesNo(const std::string& text) override;
        void BeginWait() override;
        void EndWait() override;
        void ShowProgress(int axis, int position) override;
        void ConnectionLost() override;

    private:
        MoveEngine& m_engine;
    };

    bool OnEngineThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    // Queues `event` for the front end, with the rig as it stands now, and
    // wakes the front end.
    void Post(std::function<void()> event);
    // Queues `event` and waits until the front end has carried it out.
    void PostAndWait(std::function<void()> event);
    RigSnapshot Take() const { return m_take ? m_take() : RigSnapshot{}; }
    void Loop();

    IOperator& m_front;
    Relay m_relay{*this};
    std::function<RigSnapshot()> m_take;
    std::function<void()> m_wake;
    std::atomic<bool> m_busy{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_request; // the next request; empty when none
    std::deque<std::function<void()>> m_events;
    RigSnapshot m_shown; // front end only
    bool m_closing = false;
    std::thread m_thread;
};

} // namespace steprig
