#include "store/forward_thread.h"

#include <algorithm>
#include <chrono>

#include "store/forward_batch.h"
#include "store/result_store.h"
#include "store/server_connection.h"

namespace {

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

CForwardThread::~CForwardThread()
{
    (void)Stop(0);
} // whether it was in sync matters to no one here

bool CForwardThread::Start(
    const std::string& storePath, const std::string& conninfo, const ForwardOptions& options, std::string& cause)
{
    if (Running())
        (void)Stop(0); // a new store or server: the old one resumes from its position next time
    if (!CheckServerConninfo(conninfo, cause))
        return false;
    m_storePath = storePath;
    m_conninfo = conninfo;
    m_options = options;
    m_stopping = false;
    m_notified = false;
    m_abort = false;
    m_done = false;
    m_status = ForwardStatus { ForwardState::Waiting, 0, 0, {} };
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CForwardThread::Notify()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notified = true;
    }
    m_wake.notify_all();
}

ForwardStatus CForwardThread::Status() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

void CForwardThread::SetStatus(const ForwardStatus& status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = status;
}

bool CForwardThread::Pause(int64_t ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_notified || m_stopping || m_abort; });
    m_notified = false;
    return !m_stopping && !m_abort;
}

bool CForwardThread::Stop(int64_t drainMs)
{
    if (!m_thread.joinable())
        return false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
    }
    // The thread ends by itself once in sync or once the server fails it; past the drain time a
    // call under way is abandoned (each wait inside it looks at the flag every 100 ms).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(drainMs);
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait_until(lock, until, [this] { return m_done; });
    }
    m_abort = true;
    m_wake.notify_all();
    m_thread.join();
    return m_status.State == ForwardState::InSync;
}

void CForwardThread::Run()
{
    CResultStore store;
    CServerConnection server;
    server.SetTimeout(m_options.TimeoutMs);
    server.SetAbort(&m_abort);
    ForwardTarget target;
    std::string cause;
    ForwardStatus status { ForwardState::Waiting, 0, 0, {} };
    bool ready = false; // the store open and the target loaded
    int64_t backOff = 0;
    for (;;) {
        bool more = false;
        cause.clear();
        if (!ready) {
            ready = store.Open(m_storePath)
                && LoadForwardTarget(store.Handle(), ServerIdentity(m_conninfo), target, cause);
            if (!ready && cause.empty())
                cause = store.Problem();
        }
        bool sent = ready;
        if (sent && !server.IsOpen())
            sent = OpenForwarding(server, m_conninfo, store.Handle(), target, cause);
        ForwardBatchResult batch;
        if (sent)
            sent = ForwardBatch(store.Handle(), server, target, m_options.BatchRows, batch, cause);
        if (sent) {
            more = batch.More;
            backOff = 0;
            if (target.UnreachableSinceMs != 0) {
                target.UnreachableSinceMs = 0;
                target.Reason.clear();
                (void)SaveForwardOutage(store.Handle(), target, cause); // kept again at the next outage
            }
            status.UnreachableSinceMs = 0;
            status.Reason.clear();
            if (!CountWaitingRows(store.Handle(), target, status.Waiting, cause))
                status.Waiting = 1; // unknown: not in sync
            status.State = status.Waiting == 0 ? ForwardState::InSync : ForwardState::Waiting;
        } else if (!m_abort) {
            server.Close();
            status.State = ForwardState::Unreachable;
            status.Reason = cause;
            if (status.UnreachableSinceMs == 0)
                status.UnreachableSinceMs = NowMs();
            if (ready) {
                target.UnreachableSinceMs = status.UnreachableSinceMs;
                target.Reason = cause;
                (void)SaveForwardOutage(store.Handle(), target, cause); // the status in memory says it
                int64_t waiting = 0;
                if (CountWaitingRows(store.Handle(), target, waiting, cause))
                    status.Waiting = waiting;
            }
            backOff = backOff == 0 ? 1000 : std::min(backOff * 2, m_options.MaxBackOffMs);
        }
        SetStatus(status);
        bool stopping = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            stopping = m_stopping;
        }
        // Draining: end once in sync, or at the first failure (a server that is away stays away
        // for longer than anyone should wait at Stop).
        if (m_abort || (stopping && (!sent || (!more && status.Waiting == 0))))
            break;
        if (more)
            continue;
        if (!Pause(sent ? m_options.PollMs : backOff) && m_abort)
            break;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
    m_wake.notify_all();
}
