/*
 * Runs a message connection over an IOChannel. A network thread finds the prefix, reads the code
 * byte and lets the parser for that code take the body off the stream. An expected answer wakes
 * the caller in RequestCommand; other messages with a handler are queued for the dispatcher
 * thread, while ReceiveOne does the same work on its caller's thread and runs the handler
 * directly. Clearing m_running ends both loops, and CloseConnect joins the network thread before
 * it closes the channel. Locks nest in the order connect, threads and receive, request.
 */
#include "ProtocolBase.h"

#include "QLPWire.h"

#include <cerrno>
#include <chrono>
#include <climits>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

#define PB_LOG(level, ...) VX_LOG(this, level, __VA_ARGS__)

// One slot for each value of a byte, so indexing with a uint8_t code cannot leave the tables.
ProtocolBase::ProtocolBase() : m_parsers(256), m_handlers(256)
{
}

ProtocolBase::~ProtocolBase()
{
    StopThreads();
}

void ProtocolBase::StopThreads()
{
    // The qualified call runs this class's own version even where a derived class has one. It
    // clears m_running, without which the joins below would wait for loops that do not end.
    ProtocolBase::CloseConnect();
    JoinUnlessSelf(m_dispatcher);
    JoinRunner();
    std::vector<std::thread> deferred;
    {
        std::lock_guard<std::mutex> guard(m_threadsLock);
        deferred.swap(m_deferredJoins);
    }
    // Threads land in this list because they tried to join themselves. A different thread can join
    // them now; if the caller is still one of them, detaching is the only way to let the
    // std::thread object be destroyed without terminating the program.
    for (std::thread &thread : deferred)
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            thread.join();
        else if (thread.joinable())
            thread.detach();
}

void ProtocolBase::JoinRunner()
{
    // Moved out under the lock but joined outside it, since the runner's CloseConnect takes
    // m_threadsLock and would otherwise deadlock with this wait.
    std::thread runner;
    {
        std::lock_guard<std::mutex> guard(m_threadsLock);
        runner = std::move(m_runner);
    }
    JoinUnlessSelf(runner);
}

void ProtocolBase::JoinUnlessSelf(std::thread &thread)
{
    if (!thread.joinable())
        return;
    // A thread that joins itself gets a system_error. Moving it to the deferred list also leaves
    // the caller's variable empty, ready to take a new thread.
    if (thread.get_id() == std::this_thread::get_id()) {
        std::lock_guard<std::mutex> guard(m_threadsLock);
        m_deferredJoins.push_back(std::move(thread));
        return;
    }
    thread.join();
}

void ProtocolBase::SetCmdPrefix(const void *prefix, int length)
{
    PB_LOG(VX_LOG_OPERATION, "SetCmdPrefix %d", length);
    // The receive lock keeps the prefix from changing halfway through a message. A length of zero
    // or less gives an empty prefix, which turns prefix matching off.
    std::lock_guard<std::mutex> guard(m_receiveLock);
    m_prefix.assign(static_cast<const char *>(prefix), static_cast<size_t>(length > 0 ? length : 0));
}

void ProtocolBase::SetCustCmdPrefix(const void *prefix)
{
    PB_LOG(VX_LOG_OPERATION, "SetCustCmdPrefix");
    std::lock_guard<std::mutex> guard(m_receiveLock);
    // Reads as many bytes as the normal prefix has, so SetCmdPrefix must come first. Both prefixes
    // need equal length because ReceiveMessage compares one peeked head with each.
    m_custPrefix.assign(static_cast<const char *>(prefix), m_prefix.size());
}

void ProtocolBase::SetSndRcvTimeout(int seconds)
{
    PB_LOG(VX_LOG_OPERATION, "SetSndRcvTimeout %d", seconds);
    m_sndRcvTimeout = seconds;
}

void ProtocolBase::SetIOChannel(IOChannel *channel)
{
    m_channel = channel;
}

void ProtocolBase::SetParser(uint8_t code, Parser parser)
{
    // The table has no lock: fill it before OpenConnect starts the threads that read it.
    m_parsers[code] = std::move(parser);
}

void ProtocolBase::SetHandler(uint8_t code, Handler handler)
{
    m_handlers[code] = std::move(handler);
}

bool ProtocolBase::IsPending()
{
    return m_pending;
}

bool ProtocolBase::IsConnected()
{
    IOChannel *channel = m_channel;
    return channel && channel->IsConnected();
}

int ProtocolBase::TransportError(int result)
{
    // Reads errno before any other call can change it; callers set it to 0 ahead of the transport
    // call. A result of 0, or a failure that left no errno, becomes the general code -6528002.
    const int error = errno;
    if (result != 0 && error > 0)
        return -error;
    return -6528002;
}

std::string ProtocolBase::BuildMessage(int code, const void *body, size_t length) const
{
    std::string message = m_prefix;
    // A negative code leaves the code byte out, as SendData needs. A 4-byte prefix, a code and a
    // 10-byte body make 15 bytes.
    if (code >= 0)
        message += static_cast<char>(code);
    message.append(static_cast<const char *>(body), length);
    return message;
}

// Callers hold m_requestLock. On success the result counts the whole message, prefix and code byte
// included, not just the body.
int ProtocolBase::SendDirect(int code, const std::string &body)
{
    IOChannel *channel = m_channel;
    if (!channel) {
        errno = ENOTCONN;
        return -1;
    }
    const std::string message = BuildMessage(code, body.data(), body.size());
    errno = 0;
    const int sent = channel->Send(message.data(), static_cast<int>(message.size()));
    // A partial message would leave the stream out of step: it counts as a failed send.
    if (sent != static_cast<int>(message.size()) && sent >= 0) {
        errno = EIO;
        return -1;
    }
    return sent;
}

int ProtocolBase::OpenConnect(bool noDispatcher)
{
    PB_LOG(VX_LOG_OPERATION, "ProtocolBase::OpenConnect ...");
    // A runner of the last connection must be done before the next one starts.
    JoinRunner();
    // Taken only after JoinRunner, because the runner's CloseConnect needs this same lock. It is
    // recursive so that the CloseConnect calls below can take it again.
    std::lock_guard<std::recursive_mutex> connect(m_connectLock);
    if (IsPending()) {
        VX_SET_ERROR(this, -6527002, L"ProtocolBase2::OpenConnect", L"");
        return -6527002;
    }
    if (m_running)
        ProtocolBase::CloseConnect();
    m_noDispatcher = noDispatcher;
    IOChannel *channel = m_channel;
    if (!channel || channel->Open() < 0) {
        VX_SET_ERROR(this, -6528101, L"?", L"...");
        return -6528101;
    }
    // The old dispatcher must be gone before m_running turns true again, or it would carry on
    // beside the new one. Assigning to a std::thread that is still joinable would also terminate
    // the program.
    JoinUnlessSelf(m_dispatcher);
    m_inputRejected = false;
    m_closed = false;
    m_running = true;
    if (!noDispatcher) {
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            m_queue.clear();
        }
        try {
            m_dispatcher = std::thread(&ProtocolBase::DispatcherThread, this);
        } catch (const std::system_error &) {
            CloseConnect();
            VX_SET_ERROR(this, -6527001, L"m_pDispatcherThread", L"");
            return -6527001;
        }
    }
    try {
        StartGroupThread([this] { NetworkThread(); });
    } catch (const std::system_error &) {
        CloseConnect();
        VX_SET_ERROR(this, -6527001, L"m_pThreadGroup", L"");
        return -6527001;
    }
    VX_SET_ERROR(this, 0, L"", L"");
    return 0;
}

void ProtocolBase::StartGroupThread(std::function<void()> body)
{
    std::lock_guard<std::mutex> guard(m_threadsLock);
    m_threadGroup.emplace_back(std::move(body));
}

void ProtocolBase::StartDisconnectRunner()
{
    // A runner of an earlier connection is joined without the lock: its CloseConnect takes it.
    std::thread previous;
    {
        std::lock_guard<std::mutex> guard(m_threadsLock);
        previous = std::move(m_runner);
    }
    JoinUnlessSelf(previous);
    std::lock_guard<std::mutex> guard(m_threadsLock);
    // OnDisconnected gets a thread of its own because its CloseConnect joins the network thread,
    // which is the one that calls this function.
    m_runner = std::thread([this] { OnDisconnected(); });
}

int ProtocolBase::ReConnect()
{
    PB_LOG(VX_LOG_OPERATION, "ReConnect ");
    IOChannel *channel = m_channel;
    if (channel && channel->IsConnected())
        return OpenConnect(m_noDispatcher);
    VX_SET_ERROR(this, -6527004, L"Invalid m_Socket", L"");
    return -6527004;
}

int ProtocolBase::CloseConnect()
{
    PB_LOG(VX_LOG_OPERATION, "CloseConnect %d %d ", int(m_running), int(m_closed));
    // The flags change and the waiters wake before the connect lock is taken, so loops and pending
    // requests start to end even if this call has to wait for the lock.
    m_closed = true;
    m_running = false;
    m_answerArrived.notify_all();
    m_workQueued.notify_all();
    std::lock_guard<std::recursive_mutex> connect(m_connectLock);
    PB_LOG(VX_LOG_DETAIL, ">>> ProtocolBase: Cleaning up threadgroup ...");
    std::vector<std::thread> group;
    {
        std::lock_guard<std::mutex> guard(m_threadsLock);
        group.swap(m_threadGroup);
    }
    // Joined without m_threadsLock, since a network thread on its way out may need it in
    // StartDisconnectRunner. The dispatcher is not joined here; OpenConnect and StopThreads do
    // that.
    for (std::thread &thread : group)
        JoinUnlessSelf(thread);
    if (IOChannel *channel = m_channel)
        channel->Close();
    return 0;
}

int ProtocolBase::RequestCommand(uint8_t request, uint8_t answer, const std::wstring &name,
                                 const std::string &body, bool peek, int timeout)
{
    const std::string narrowName = VXNarrow(name);
    PB_LOG(VX_LOG_OPERATION, "==> RequestCommand Req:0x%02X Ans:0x%02X %s size:%d peek:%d timeout:%d pend:%d",
           request, answer, narrowName.c_str(), int(body.size()), int(peek), timeout, int(m_pending));
    std::unique_lock<std::mutex> requestLock(m_requestLock);
    if (m_pending) {
        VX_SET_ERROR(this, -6527002, L"ProtocolBase::RequestCommand", L"");
        return -6527002;
    }
    // Set before the send and under the lock ReceiveMessage uses to match codes, so even an
    // immediate answer is recognised.
    m_expected = answer;
    const int sent = SendDirect(request, body);
    if (sent < 0) {
        m_expected = 0;
        const int code = TransportError(sent);
        VX_SET_ERROR(this, code, L"", L"");
        return code;
    }
    // Released during the wait, otherwise the network thread could not match the answer and no
    // acknowledgement could be sent.
    requestLock.unlock();

    // With a timeout of 0 the deadline has already passed, so the loop is skipped and the missing
    // answer counts as success below.
    const auto deadline = Clock::now() + std::chrono::seconds(timeout);
    while (Clock::now() < deadline) {
        if (!m_running) {
            // An error already recorded, such as the transport failure that ended the connection,
            // is returned in preference to the general cancel code.
            const int current = GetErrorCode();
            if (current < 0)
                return current;
            VX_SET_ERROR(this, -6528101, L"Cancel", L"?");
            return -6528101;
        }
        if (m_expected == 0)
            break;
        std::unique_lock<std::mutex> wait(m_answerWaitLock);
        m_answerArrived.wait_for(wait, 30ms, [this] { return m_expected == 0 || !m_running; });
    }

    // ReceiveMessage holds this lock while it parses the answer and clears m_expected only
    // afterwards. The check below therefore sees an answer either fully parsed or not begun, and
    // an answer arriving later is treated as an ordinary message.
    requestLock.lock();
    if (m_expected != 0) {
        m_expected = 0;
        if (timeout != 0) {
            VX_SET_ERROR(this, -6528101, name, std::to_wstring(timeout));
            return -6528101;
        }
        PB_LOG(VX_LOG_DETAIL, "%s command will not wait for response due to timeout is set to 0 second.",
               narrowName.c_str());
        return 0;
    }
    VX_SET_ERROR(this, 0, L"", L"");
    return 0;
}

int ProtocolBase::AckCommand(uint8_t code, const std::wstring &name, const std::string &body)
{
    PB_LOG(VX_LOG_OPERATION, "==> AckCommand Ack:0x%02X %s size:%d", code, VXNarrow(name).c_str(),
           int(body.size()));
    std::lock_guard<std::mutex> requestLock(m_requestLock);
    return SendDirect(code, body);
}

int ProtocolBase::SendData(const void *data, int length)
{
    std::lock_guard<std::mutex> requestLock(m_requestLock);
    return SendDirect(-1, std::string(static_cast<const char *>(data), static_cast<size_t>(length)));
}

void ProtocolBase::OnDisconnected()
{
    CloseConnect();
}

void ProtocolBase::HandleRetVal(uint8_t, int)
{
}

int ProtocolBase::OnCustCommand()
{
    // ReceiveMessage takes 0 or -1 from here as a failure that ends the connection; other values
    // mean handled.
    return 1;
}

void ProtocolBase::OnDataReceived()
{
}

bool ProtocolBase::IsPeerAlive()
{
    return true;
}

bool ProtocolBase::ReadExactly(void *buffer, size_t n)
{
    IOChannel *channel = m_channel;
    auto *out = static_cast<uint8_t *>(buffer);
    size_t got = 0;
    while (got < n) {
        errno = 0;
        const int ready = channel->WaitForData();
        if (ready < 0) {
            m_readFailure = ready;
            return false;
        }
        if (ready == 0) {
            // Shutdown is checked only when no bytes are waiting, so a message already in the
            // channel can still be read to its end. The failure value 0 makes TransportError give
            // its general code.
            if (!m_running) {
                m_readFailure = 0;
                return false;
            }
            continue;
        }
        const int chunk = static_cast<int>(std::min<size_t>(n - got, INT_MAX));
        const int read = channel->Recv(out + got, chunk);
        if (read <= 0) {
            m_readFailure = read;
            return false;
        }
        got += static_cast<size_t>(read);
    }
    return true;
}

int ProtocolBase::RejectInput(int code, const std::wstring &arg, int line, const char *file)
{
    // Records the error before raising the flag that tells Fail to leave it alone. The -1 is what
    // ReceiveMessage takes as a parser failure, so a parser can return this result directly.
    SetError(code, arg, L"", line, file);
    m_inputRejected = true;
    return -1;
}

int ProtocolBase::RunParser(uint8_t code, std::string &body)
{
    // A code without a parser counts as a message without a body.
    if (!m_parsers[code])
        return 1;
    return m_parsers[code](body);
}

ProtocolBase::Received ProtocolBase::Fail(int result)
{
    // A refused input keeps its own record; everything else is the channel's failure.
    if (!m_inputRejected) {
        const int code = TransportError(result);
        VX_SET_ERROR(this, code, L"", L"");
    }
    return Received::Failed;
}

ProtocolBase::Received ProtocolBase::ReceiveMessage(bool dispatcher, bool running, uint8_t *outCode,
                                                    std::string *outBody)
{
    IOChannel *channel = m_channel;
    std::unique_lock<std::mutex> receiveLock(m_receiveLock);
    const size_t n = m_prefix.size();
    bool custom = false;
    if (n > 0) {
        std::string head(n, '\0');
        errno = 0;
        // Peeks first, because bytes that turn out not to be a prefix must be dropped one by one
        // rather than consumed as a block.
        const int peeked = channel->Peek(&head[0], static_cast<int>(n));
        if (peeked <= 0)
            return Fail(peeked);
        if (static_cast<size_t>(peeked) < n) {
            PB_LOG(VX_LOG_DETAIL, "NetworkThread no enough data to match prefix %d", peeked);
            receiveLock.unlock();
            // The partial prefix stays unread, so WaitForData would report it again at once; the
            // pause keeps the network thread from spinning.
            if (dispatcher)
                std::this_thread::sleep_for(30ms);
            return Received::Nothing;
        }
        custom = !m_custPrefix.empty() && head == m_custPrefix;
        if (head != m_prefix && !custom) {
            PB_LOG(VX_LOG_WARN, "NetworkThread unknown prefix data 0x%02X", static_cast<uint8_t>(head[0]));
            // Dropping a single byte lets the stream fall back into step: with prefix AB and input
            // xAB, x goes now and the next call matches.
            char dropped;
            errno = 0;
            const int read = channel->Recv(&dropped, 1);
            return read <= 0 ? Fail(read) : Received::Dropped;
        }
        if (!ReadExactly(&head[0], n))
            return Fail(m_readFailure);
        OnDataReceived();
    }
    if (!running || custom) {
        const int result = OnCustCommand();
        return result == 0 || result == -1 ? Fail(result) : Received::Handled;
    }
    uint8_t code = 0;
    if (!ReadExactly(&code, 1))
        return Fail(m_readFailure);

    std::unique_lock<std::mutex> requestLock(m_requestLock);
    // Zero in m_expected means that no request is waiting, so code 0 can never count as an answer.
    if (code != 0 && code == m_expected) {
        std::string unused;
        const int result = RunParser(code, unused);
        if (result == 0 || result == -1)
            return Fail(m_readFailure);
        m_expected = 0;
        requestLock.unlock();
        {
            // Taking and releasing this lock means a waiter has either not yet tested m_expected
            // or is already asleep. Without it the notification could fall between the two and be
            // missed.
            std::lock_guard<std::mutex> wait(m_answerWaitLock);
        }
        m_answerArrived.notify_all();
        return Received::Handled;
    }
    if (!m_handlers[code])
        return Received::Handled; // its body bytes fall to the prefix synchronisation
    requestLock.unlock();

    std::string body;
    // The body is parsed here and not by the dispatcher, since the next message starts right
    // behind it in the stream.
    const int result = RunParser(code, body);
    if (result == 0 || result == -1)
        return Fail(m_readFailure);
    if (dispatcher) {
        if (!m_noDispatcher) {
            {
                std::lock_guard<std::mutex> guard(m_queueLock);
                m_queue.emplace_back(code, std::move(body));
            }
            m_workQueued.notify_one();
        }
    } else {
        *outCode = code;
        *outBody = std::move(body);
    }
    return Received::Handled;
}

int ProtocolBase::ReceiveOne()
{
    IOChannel *channel = m_channel;
    if (!channel)
        return -1;
    errno = 0;
    const int ready = channel->WaitForData();
    if (ready < 0) {
        Fail(ready);
        return -1;
    }
    if (ready == 0)
        return 0;
    uint8_t code = 0;
    std::string body;
    const Received received = ReceiveMessage(false, true, &code, &body);
    if (received == Received::Failed)
        return -1;
    if (received == Received::Nothing)
        return 0;
    if (received == Received::Dropped)
        return 1;
    // The code is still 0 if the message was an awaited answer or had no handler, so slot 0 is the
    // one tested then.
    if (m_handlers[code]) {
        const int result = m_handlers[code](body);
        HandleRetVal(code, result);
    }
    return 1;
}

void ProtocolBase::NetworkThread()
{
    PB_LOG(VX_LOG_DETAIL, ">>> ProtocolBase: NetworkThread beginning ...");
    IOChannel *channel = m_channel;
    while (m_running) {
        if (!IsPeerAlive()) {
            PB_LOG(VX_LOG_WARN, "Peer is treated as dead. Kick it out... ");
            break;
        }
        errno = 0;
        const int ready = channel->WaitForData();
        if (ready == 0)
            continue;
        if (ready < 0) {
            Fail(ready);
            break;
        }
        if (ReceiveMessage(true, m_running, nullptr, nullptr) == Received::Failed)
            break;
    }
    if (channel->IsConnected() && StopRunning())
        StartDisconnectRunner();
    // Also ends the dispatcher loop and any RequestCommand still waiting, whatever made this loop
    // stop.
    m_running = false;
    PB_LOG(VX_LOG_DETAIL, ">>> ProtocolBase: NetworkThread finishing ...");
}

void ProtocolBase::DispatcherThread()
{
    PB_LOG(VX_LOG_DETAIL, ">>> ProtocolBase: DispatcherThread beginning ...");
    while (m_running) {
        std::unique_lock<std::mutex> queueLock(m_queueLock);
        if (m_queue.empty()) {
            m_workQueued.wait_for(queueLock, 30ms);
            continue;
        }
        std::pair<uint8_t, std::string> message = std::move(m_queue.front());
        m_queue.pop_front();
        // Released before the handler runs, so a slow handler does not keep the network thread
        // from queueing.
        queueLock.unlock();
        if (!m_running)
            break;
        const int result = m_handlers[message.first](message.second);
        HandleRetVal(message.first, result);
    }
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queue.clear();
    PB_LOG(VX_LOG_DETAIL, ">>> ProtocolBase: DispatcherThread finishing ...");
}
