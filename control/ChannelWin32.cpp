// The endpoint on Windows: a named pipe that only the current user may
// open, created as the first instance of its name so that a live server is
// never shared or taken over, with remote clients rejected. All I/O is
// overlapped and only ever checked, never blocked on, so the owner's loop
// goes on; Wait() sleeps on the events of the operations in flight. A few
// instances listen at once, so clients that arrive between two Service()
// calls all find one.
#include "control/Channel.h"
#include "control/UserSidWin32.h"
#include "control/Wire.h"

// windows.h comes first: the other Win32 headers need its macros.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <sddl.h>
#include <system_error>
#include <thread>
#include <vector>

namespace steprig {
namespace {

constexpr DWORD kPipeBuffer = 64 * 1024;
constexpr std::size_t kListening = 4;
constexpr int kNapMs = 2;
// The watcher's nap past the system's limit of handles per wait: the owner
// is then woken after each, so no more often than its old timer looked.
constexpr int kWatcherNapMs = 5;

// Each operation started gets a number of its own, so that a completion
// already reported to the owner is told from a later one on the same event.
std::atomic<unsigned long long> g_lastOperation{0};

// One overlapped operation with its own event.
struct Pending {
    OVERLAPPED overlapped{};
    bool busy = false;
    unsigned long long number = 0;
    Pending() { overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Pending() { CloseHandle(overlapped.hEvent); }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    void Reset() {
        const HANDLE event = overlapped.hEvent;
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event;
        ResetEvent(event);
        number = ++g_lastOperation;
    }
};

// An operation in flight as a wait sees it.
struct Watched {
    unsigned long long number;
    HANDLE event;
};

// The numbers of those whose events are set now.
void NoteSet(const std::vector<Watched>& watched, std::vector<unsigned long long>& into) {
    for (const Watched& w : watched)
        if (WaitForSingleObject(w.event, 0) == WAIT_OBJECT_0)
            into.push_back(w.number);
}

// The operations of the channels handed out, for the listener's Wait().
// Shared, as a channel may outlive its listener; all on the owner's thread.
struct InFlight {
    std::vector<const Pending*> ops;
    void Add(const Pending* op) { ops.push_back(op); }
    void Remove(const Pending* op) {
        ops.erase(std::remove(ops.begin(), ops.end(), op), ops.end());
    }
};

// Ends an operation still in flight before its buffer goes away.
void Abandon(HANDLE pipe, Pending& op) {
    if (!op.busy)
        return;
    CancelIoEx(pipe, &op.overlapped);
    DWORD ignored = 0;
    GetOverlappedResult(pipe, &op.overlapped, &ignored, TRUE);
    op.busy = false;
}

class PipeChannel : public IControlChannel {
public:
    PipeChannel(HANDLE pipe, std::shared_ptr<InFlight> inFlight)
        : m_pipe(pipe), m_inFlight(std::move(inFlight)) {
        m_inFlight->Add(&m_read);
        m_inFlight->Add(&m_write);
    }
    ~PipeChannel() override {
        m_inFlight->Remove(&m_read);
        m_inFlight->Remove(&m_write);
        Abandon(m_pipe, m_read);
        Abandon(m_pipe, m_write);
        CloseHandle(m_pipe);
    }

    bool Receive(std::string& into, std::size_t max) override {
        while (max > 0) {
            if (!m_read.busy) {
                m_read.Reset();
                m_asked = static_cast<DWORD>(std::min(max, sizeof m_buffer));
                if (!ReadFile(m_pipe, m_buffer, m_asked, nullptr, &m_read.overlapped) &&
                    GetLastError() != ERROR_IO_PENDING)
                    return false;
                m_read.busy = true;
            }
            DWORD got = 0;
            if (!GetOverlappedResult(m_pipe, &m_read.overlapped, &got, FALSE))
                return GetLastError() == ERROR_IO_INCOMPLETE;
            m_read.busy = false;
            if (got == 0)
                return false;
            into.append(m_buffer, got);
            max -= std::min<std::size_t>(max, got);
        }
        return true;
    }

    long Send(std::string_view bytes) override {
        if (m_write.busy) {
            DWORD put = 0;
            if (!GetOverlappedResult(m_pipe, &m_write.overlapped, &put, FALSE))
                return GetLastError() == ERROR_IO_INCOMPLETE ? 0 : -1;
            m_write.busy = false;
        }
        if (bytes.empty())
            return 0;
        m_out.assign(bytes.substr(0, kPipeBuffer));
        m_write.Reset();
        if (!WriteFile(m_pipe, m_out.data(), static_cast<DWORD>(m_out.size()), nullptr,
                       &m_write.overlapped) &&
            GetLastError() != ERROR_IO_PENDING)
            return -1;
        m_write.busy = true;
        return static_cast<long>(m_out.size());
    }

    bool Flushed() override {
        if (!m_write.busy)
            return true;
        DWORD put = 0;
        if (!GetOverlappedResult(m_pipe, &m_write.overlapped, &put, FALSE) &&
            GetLastError() == ERROR_IO_INCOMPLETE)
            return false;
        m_write.busy = false;
        return true;
    }

private:
    HANDLE m_pipe;
    std::shared_ptr<InFlight> m_inFlight;
    Pending m_read;
    Pending m_write;
    char m_buffer[1024];
    DWORD m_asked = 0;
    std::string m_out;
};

// A mutex of the pipe's name says that a server lives: the system drops it
// with its process, so nothing stale is left. It keeps a second server out
// even where the first-instance flag is not honoured.
HANDLE ClaimName(const std::string& pipeName, PSECURITY_DESCRIPTOR descriptor) {
    const std::size_t slash = pipeName.find_last_of("\\/");
    const std::string base = slash == std::string::npos ? pipeName : pipeName.substr(slash + 1);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const HANDLE mutex =
        CreateMutexW(&attributes, FALSE, Widen("Local\\" + base + "-live").c_str());
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return nullptr;
    }
    return mutex;
}

// Watches the listener's events from a thread of its own, for an owner
// whose event loop cannot wait on them: wakes the owner once something is
// new and notes which operations had ended then, then sleeps until the
// owner has serviced the endpoint and handed over the events anew. It waits
// on copies of the handles, as the owner closes its own whenever an
// operation or a connection ends.
class PipeWatcher {
public:
    // One handle of a wait is the watcher's own.
    static constexpr std::size_t kMaxEvents = MAXIMUM_WAIT_OBJECTS - 1;

    explicit PipeWatcher(std::function<void()> wake)
        : m_wake(std::move(wake)), m_changed(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        if (!m_changed)
            return;
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }
    ~PipeWatcher() {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_quit = true;
            }
            SetEvent(m_changed);
            m_thread.join();
        }
        CloseAll(m_next);
        if (m_changed)
            CloseHandle(m_changed);
    }
    PipeWatcher(const PipeWatcher&) = delete;
    PipeWatcher& operator=(const PipeWatcher&) = delete;

    bool Started() const { return m_thread.joinable(); }

    // Adds the operations that had ended when the watcher last woke the
    // owner; false when it has not woken it since the last Watch().
    bool TakeReported(std::vector<unsigned long long>& into) {
        std::lock_guard<std::mutex> lock(m_mutex);
        into.insert(into.end(), m_reported.begin(), m_reported.end());
        m_reported.clear();
        const bool woke = m_woke;
        m_woke = false;
        return woke;
    }

    // The operations to sleep on from now; with nap, a short nap stands in
    // and the owner is woken after it.
    void Watch(const std::vector<Watched>& watched, bool nap) {
        std::vector<Watched> copies;
        const HANDLE process = GetCurrentProcess();
        for (const Watched& w : watched) {
            HANDLE copy = nullptr;
            if (DuplicateHandle(process, w.event, process, &copy, SYNCHRONIZE, FALSE, 0))
                copies.push_back({w.number, copy});
            else
                nap = true;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            CloseAll(m_next);
            m_next = std::move(copies);
            m_nextNap = nap;
            m_fresh = true;
        }
        SetEvent(m_changed);
    }

private:
    static void CloseAll(std::vector<Watched>& watched) {
        for (const Watched& w : watched)
            CloseHandle(w.event);
        watched.clear();
    }

    void Run() {
        std::vector<Watched> watched;
        bool nap = false;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_quit)
                    break;
                if (m_fresh) {
                    CloseAll(watched);
                    watched = std::move(m_next);
                    m_next.clear();
                    nap = m_nextNap;
                    m_fresh = false;
                }
            }
            if (!SleepOn(watched, nap))
                continue; // new events, or the end
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                NoteSet(watched, m_reported);
                m_woke = true;
            }
            m_wake();
            // Nothing is waited on until the owner has looked: an event
            // stays set until the owner starts the next operation on it.
            WaitForSingleObject(m_changed, INFINITE);
        }
        CloseAll(watched);
    }

    // True when something is new; false when the owner handed over new
    // events (or asks the watcher to end) first.
    bool SleepOn(const std::vector<Watched>& watched, bool nap) {
        if (nap)
            return WaitForSingleObject(m_changed, kWatcherNapMs) == WAIT_TIMEOUT;
        std::vector<HANDLE> handles{m_changed};
        for (const Watched& w : watched)
            handles.push_back(w.event);
        const DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(handles.size()),
                                                  handles.data(), FALSE, INFINITE);
        return woke != WAIT_OBJECT_0;
    }

    std::function<void()> m_wake;
    HANDLE m_changed; // set when events are handed over, and at the end
    std::mutex m_mutex;
    std::vector<Watched> m_next;
    bool m_nextNap = false;
    bool m_fresh = false;
    bool m_quit = false;
    std::vector<unsigned long long> m_reported;
    bool m_woke = false;
    std::thread m_thread; // last: it starts once the rest is ready
};

// An instance waiting for its client.
struct Instance {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    Pending connect;
};

class PipeListener : public IControlListener {
public:
    PipeListener(std::wstring name, PSECURITY_DESCRIPTOR descriptor, HANDLE live, std::wstring sid)
        : m_name(std::move(name)), m_descriptor(descriptor), m_live(live), m_sid(std::move(sid)) {}
    ~PipeListener() override {
        for (auto& instance : m_instances) {
            Abandon(instance->pipe, instance->connect);
            CloseHandle(instance->pipe);
        }
        CloseHandle(m_live);
        LocalFree(m_descriptor);
    }

    // The first instance; false when the name is taken (a live server).
    bool Start(DWORD& error) {
        auto first = Create(true);
        if (!first) {
            error = GetLastError();
            return false;
        }
        m_instances.push_back(std::move(first));
        Refill();
        return true;
    }

    std::unique_ptr<IControlChannel> Accept() override {
        for (std::size_t k = 0; k < m_instances.size(); ++k) {
            Instance& instance = *m_instances[k];
            if (!Connected(instance))
                continue;
            const HANDLE pipe = instance.pipe;
            instance.pipe = INVALID_HANDLE_VALUE;
            m_instances.erase(m_instances.begin() + static_cast<std::ptrdiff_t>(k));
            Refill();
            // The security descriptor lets only this user open the pipe;
            // each client's user is checked as well.
            std::wstring client;
            if (ClientSid(pipe, client) && client == m_sid)
                return std::make_unique<PipeChannel>(pipe, m_inFlight);
            DisconnectNamedPipe(pipe);
            CloseHandle(pipe);
            --k;
        }
        Refill();
        return nullptr;
    }

    // Sleeps until an operation in flight ends or ms pass. An operation
    // that had ended when a wait last returned has been reported, and is
    // not waited on again: its event stays set until the owner starts the
    // next operation on it, which the owner may leave for later. So each
    // ending wakes the owner once, as an edge-triggered set would. With an
    // instance to arm, or past the system's limit of handles per wait, a
    // short nap stands in.
    void Wait(int ms) override {
        std::vector<Watched> watched;
        const DWORD timeout = static_cast<DWORD>(ms < 0 ? 0 : ms);
        if (!Events(watched, MAXIMUM_WAIT_OBJECTS)) {
            Sleep(std::min<DWORD>(timeout, kNapMs));
            return;
        }
        if (watched.empty()) {
            Sleep(timeout);
            return;
        }
        std::vector<HANDLE> handles;
        for (const Watched& w : watched)
            handles.push_back(w.event);
        WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
        NoteSet(watched, m_reported);
    }

    bool WakeBy(std::function<void()> wake) override {
        if (!wake)
            return false;
        m_watcher = std::make_unique<PipeWatcher>(std::move(wake));
        if (!m_watcher->Started()) {
            m_watcher.reset();
            return false;
        }
        Rewatch();
        return true;
    }

    // Hands the watcher the operations in flight, unless they are the ones
    // it sleeps on already.
    void Rewatch() override {
        if (!m_watcher)
            return;
        const bool woke = m_watcher->TakeReported(m_reported);
        std::vector<Watched> watched;
        const bool nap = !Events(watched, PipeWatcher::kMaxEvents);
        std::vector<unsigned long long> numbers;
        for (const Watched& w : watched)
            numbers.push_back(w.number);
        if (!woke && m_watching && nap == m_watchingNap && numbers == m_watchingNumbers)
            return;
        m_watcher->Watch(watched, nap);
        m_watching = true;
        m_watchingNap = nap;
        m_watchingNumbers = std::move(numbers);
    }

private:
    // The operations in flight not yet reported; false when one cannot
    // sleep on them alone: an instance waits to be armed, or there are
    // more than max.
    bool Events(std::vector<Watched>& watched, std::size_t max) {
        std::vector<const Pending*> ops;
        // An instance not yet listening is armed by the next Accept().
        bool unarmed = m_instances.size() < kListening;
        for (const auto& instance : m_instances) {
            if (instance->connect.busy)
                ops.push_back(&instance->connect);
            else
                unarmed = true;
        }
        for (const Pending* op : m_inFlight->ops)
            if (op->busy)
                ops.push_back(op);
        std::vector<unsigned long long> reported;
        for (const Pending* op : ops) {
            if (std::find(m_reported.begin(), m_reported.end(), op->number) != m_reported.end())
                reported.push_back(op->number);
            else
                watched.push_back({op->number, op->overlapped.hEvent});
        }
        // Those no longer in flight are forgotten.
        m_reported = std::move(reported);
        return !unarmed && watched.size() <= max;
    }

    std::unique_ptr<Instance> Create(bool first) {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, m_descriptor, FALSE};
        const DWORD open =
            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
        const HANDLE pipe = CreateNamedPipeW(
            m_name.c_str(), open, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_REJECT_REMOTE_CLIENTS,
            PIPE_UNLIMITED_INSTANCES, kPipeBuffer, kPipeBuffer, 0, &attributes);
        if (pipe == INVALID_HANDLE_VALUE)
            return nullptr;
        auto instance = std::make_unique<Instance>();
        instance->pipe = pipe;
        return instance;
    }

    void Refill() {
        while (m_instances.size() < kListening) {
            auto instance = Create(false);
            if (!instance)
                return;
            m_instances.push_back(std::move(instance));
        }
    }

    // Starts or checks the wait for a client; true once one is there.
    static bool Connected(Instance& instance) {
        if (!instance.connect.busy) {
            instance.connect.Reset();
            if (ConnectNamedPipe(instance.pipe, &instance.connect.overlapped))
                return true;
            const DWORD error = GetLastError();
            if (error == ERROR_PIPE_CONNECTED)
                return true;
            if (error == ERROR_NO_DATA) {
                // Came and went already: ready the instance for the next.
                DisconnectNamedPipe(instance.pipe);
                return false;
            }
            if (error != ERROR_IO_PENDING)
                return false;
            instance.connect.busy = true;
        }
        DWORD ignored = 0;
        if (!GetOverlappedResult(instance.pipe, &instance.connect.overlapped, &ignored, FALSE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE)
                return false;
            instance.connect.busy = false;
            DisconnectNamedPipe(instance.pipe);
            return false;
        }
        instance.connect.busy = false;
        return true;
    }

    std::wstring m_name;
    PSECURITY_DESCRIPTOR m_descriptor;
    HANDLE m_live;
    std::wstring m_sid;
    std::vector<std::unique_ptr<Instance>> m_instances;
    std::shared_ptr<InFlight> m_inFlight = std::make_shared<InFlight>();
    // Operations whose ending the owner has been woken for.
    std::vector<unsigned long long> m_reported;
    // What the watcher sleeps on.
    bool m_watching = false;
    bool m_watchingNap = false;
    std::vector<unsigned long long> m_watchingNumbers;
    // Declared last: its thread ends before the handles it copied from go.
    std::unique_ptr<PipeWatcher> m_watcher;
};

ListenResult Fail(const std::string& reason) {
    ListenResult result;
    result.reason = reason;
    return result;
}

// The name is taken: by a Steprig of this user, or by another user.
ListenResult Taken(const std::string& name) {
    const HANDLE pipe =
        CreateFileW(Widen(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    bool mine = GetLastError() == ERROR_PIPE_BUSY;
    if (pipe != INVALID_HANDLE_VALUE) {
        mine = PipeOwnedByThisUser(pipe);
        CloseHandle(pipe);
    }
    if (mine)
        return Fail("another Steprig already serves this user's scripts");
    ListenResult result = Fail(kHeldByAnotherUser);
    result.foreign = true;
    return result;
}

} // namespace

ListenResult Listen(const std::string& name) {
    std::wstring sid;
    std::string reason;
    if (!CurrentUserSid(sid, reason))
        return Fail(reason);
    // Owned by the user and open to the user alone, nobody else, not even
    // administrators or the system.
    const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return Fail("cannot describe who may use the pipe (error " +
                    std::to_string(GetLastError()) + ")");
    const HANDLE live = ClaimName(name, descriptor);
    if (!live) {
        LocalFree(descriptor);
        return Taken(name);
    }
    auto listener = std::make_unique<PipeListener>(Widen(name), descriptor, live, sid);
    DWORD error = 0;
    if (!listener->Start(error)) {
        listener.reset();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY)
            return Taken(name);
        return Fail("cannot serve at " + name + " (error " + std::to_string(error) + ")");
    }
    ListenResult result;
    result.listener = std::move(listener);
    return result;
}

} // namespace steprig
