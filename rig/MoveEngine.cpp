/*
 * Runs each request on one worker thread and hands work for the front end back as queued closures.
 * Start stores a request under the mutex and wakes Loop, which runs it unlocked; the request is
 * wrapped so that its end is itself posted and so comes after every event it posted. Post pairs
 * each event with a snapshot that TakeEvents installs as m_shown before running it. Relay calls
 * made on the worker are posted, messages and questions through PostAndWait.
 */
#include "rig/MoveEngine.h"

#include <memory>
#include <utility>

namespace steprig {

MoveEngine::MoveEngine(IOperator& front) : m_front(front) {
    // Started in the body, after every member is built, so Loop never sees an unconstructed
    // member.
    m_thread = std::thread([this] { Loop(); });
}

MoveEngine::~MoveEngine() {
    Close();
}

void MoveEngine::Close() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // With m_closing set and the queue empty, later Posts drop their events and TakeEvents
        // runs none.
        m_closing = true;
        m_events.clear();
    }
    // Wakes both Loop and a request blocked in PostAndWait, which then returns.
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool MoveEngine::Start(std::function<void()> request, std::function<void()> done) {
    // m_busy clears only in the posted end event, so a second Start before TakeEvents runs that
    // event returns false.
    if (m_busy)
        return false;
    m_busy = true;
    m_shown = Take();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_request = [this, request = std::move(request), done = std::move(done)]() mutable {
            request();
            Post([this, done = std::move(done)] {
                m_busy = false;
                if (done)
                    done();
            });
        };
    }
    m_changed.notify_all();
    return true;
}

void MoveEngine::TakeEvents() {
    std::deque<std::function<void()>> events;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Run after the lock is released: an event from PostAndWait locks m_mutex itself and would
        // deadlock under it.
        if (!m_closing)
            events.swap(m_events);
    }
    for (auto& event : events)
        event();
}

void MoveEngine::Loop() {
    for (;;) {
        std::function<void()> request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Closing wins over a waiting request, which then never runs.
            m_changed.wait(lock, [this] { return m_closing || m_request; });
            if (m_closing)
                return;
            request = std::move(m_request);
            // A moved-from std::function is left unspecified, so it is cleared to keep the wait
            // predicate false until the next Start.
            m_request = nullptr;
        }
        request();
    }
}

void MoveEngine::Post(std::function<void()> event) {
    // Taken before locking, so m_take never runs with the mutex held.
    auto now = std::make_shared<RigSnapshot>(Take());
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closing)
            return;
        m_events.push_back([this, now, event = std::move(event)] {
            m_shown = std::move(*now);
            event();
        });
    }
    if (m_wake)
        m_wake();
}

void MoveEngine::PostAndWait(std::function<void()> event) {
    auto done = std::make_shared<bool>(false);
    Post([this, done, event = std::move(event)] {
        event();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            *done = true;
        }
        m_changed.notify_all();
    });
    std::unique_lock<std::mutex> lock(m_mutex);
    // If Close drops the event before it runs, m_closing still ends the wait; AskYesNo then
    // returns its default No.
    m_changed.wait(lock, [&] { return *done || m_closing; });
}

// Messages and questions hold the request until they are closed, as they
// did when the request ran in the window's own call; the rest is told and
// the request goes on.

void MoveEngine::Relay::ShowMessage(const std::string& text) {
    if (!m_engine.OnEngineThread())
        return m_engine.m_front.ShowMessage(text);
    m_engine.PostAndWait([this, text] { m_engine.m_front.ShowMessage(text); });
}

bool MoveEngine::Relay::AskYesNo(const std::string& text) {
    if (!m_engine.OnEngineThread())
        return m_engine.m_front.AskYesNo(text);
    // Written on the front end's thread before the wait ends; No when the
    // engine closes first.
    auto yes = std::make_shared<bool>(false);
    m_engine.PostAndWait([this, text, yes] { *yes = m_engine.m_front.AskYesNo(text); });
    // Read under the mutex the front end's write was made under.
    const std::lock_guard<std::mutex> lock(m_engine.m_mutex);
    return *yes;
}

void MoveEngine::Relay::BeginWait() {
    if (!m_engine.OnEngineThread())
        return m_engine.m_front.BeginWait();
    // Posted without waiting, in order with the progress events.
    m_engine.Post([this] { m_engine.m_front.BeginWait(); });
}

void MoveEngine::Relay::EndWait() {
    if (!m_engine.OnEngineThread())
        return m_engine.m_front.EndWait();
    m_engine.Post([this] { m_engine.m_front.EndWait(); });
}

void MoveEngine::Relay::ShowProgress(int axis, int position) {
    if (!m_engine.OnEngineThread())
        return m_engine.m_front.ShowProgress(axis, position);
    m_engine.Post([this, axis, position] { m_engine.m_front.ShowProgress(axis, position); });
}

void MoveEngine::Relay::ConnectionLost() {
    if (!m_engine.OnEngineThread())
        return m_engine.m_front.ConnectionLost();
    m_engine.Post([this] { m_engine.m_front.ConnectionLost(); });
}

} // namespace steprig
