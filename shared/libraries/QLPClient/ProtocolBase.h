#pragma once

#include "IOChannel.h"
#include "VXErrorHandler.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The framing and threading engine of a QLP connection: prefixed messages over an IOChannel,
// answers matched to the one request waiting for them, and the receiver's own messages handed to a
// dispatcher thread. Per open connection it runs a network thread (in the thread group) and, unless
// opened without one, a dispatcher thread; a receive error while the channel is still open leads to
// exactly one OnDisconnected call on a disconnect runner thread.
class ProtocolBase : public VXErrorHandler
{
public:
    // Reads the body of one message code from the channel (into the body, or into the buffer the
    // waiting request named); returns the byte count (> 0), or 0 or -1 on failure.
    using Parser = std::function<int(std::string &body)>;
    // Handles one receiver message on the dispatcher thread; the result goes to HandleRetVal.
    using Handler = std::function<int(const std::string &body)>;

    ProtocolBase();
    ~ProtocolBase() override;

    virtual void SetCmdPrefix(const void *prefix, int length);
    // A second prefix of the same length; messages starting with it go to OnCustCommand.
    virtual void SetCustCmdPrefix(const void *prefix);
    virtual void SetSndRcvTimeout(int seconds);
    virtual int OpenConnect(bool noDispatcher);
    // Not owned; set before OpenConnect.
    virtual void SetIOChannel(IOChannel *channel);
    virtual int ReConnect();
    // Sends request + body and waits up to timeout seconds for the answer code (0: no wait).
    // 0 when the answer arrived or no wait was asked, a negative code otherwise.
    virtual int RequestCommand(uint8_t request, uint8_t answer, const std::wstring &name,
                               const std::string &body, bool peek, int timeout);
    virtual int AckCommand(uint8_t code, const std::wstring &name, const std::string &body);
    // Prefix + data, no code byte.
    virtual int SendData(const void *data, int length);
    virtual int CloseConnect();
    virtual bool IsPending();
    virtual bool IsConnected();

    // One message read on the calling thread, a receiver command handled at once (as the
    // dispatcher would). For a connection that is not open: tests and the fuzz target drive the
    // parsers and handlers this way. 1 a message was handled (or a stray byte dropped), 0 nothing
    // complete yet, -1 the
    // channel failed or the input was refused (the error is recorded).
    int ReceiveOne();

protected:
    virtual void OnDisconnected();
    virtual void HandleRetVal(uint8_t code, int result);
    virtual int OnCustCommand();
    virtual void OnDataReceived();
    virtual bool IsPeerAlive();
    virtual void NetworkThread();

    void SetParser(uint8_t code, Parser parser);
    void SetHandler(uint8_t code, Handler handler);

    // Reads exactly n bytes of the current message; false when the channel fails or closes, or the
    // connection stops while waiting.
    bool ReadExactly(void *buffer, size_t n);
    // Refuses receiver input that would harm us (an oversized length): records the error; the
    // caller returns -1 from its parser, which ends the connection.
    int RejectInput(int code, const std::wstring &arg, int line, const char *file);
    // prefix + code + body (or prefix + body without code), sent straight to the channel.
    int SendDirect(int code, const std::string &body);
    // Negated errno of a failed send or receive, or -6528002 when the platform reports none.
    static int TransportError(int result);

    bool IsRunning() const { return m_running; }
    // Clears the running flag; true when this call cleared it.
    bool StopRunning() { return m_running.exchange(false); }
    void SetPending(bool pending) { m_pending = pending; }
    IOChannel *Channel() const { return m_channel; }
    // Starts a thread in the connection's thread group (joined by CloseConnect).
    void StartGroupThread(std::function<void()> body);
    // Runs OnDisconnected on the disconnect runner.
    void StartDisconnectRunner();
    // Ends and joins every thread of the connection. Subclasses call it first in their destructor,
    // so no thread reaches their overrides while they are destroyed.
    void StopThreads();

    const std::string &CommandPrefix() const { return m_prefix; }

private:
    enum class Received
    {
        Nothing,
        Dropped,
        Handled,
        Failed
    };
    Received ReceiveMessage(bool dispatcher, bool running, uint8_t *code, std::string *body);
    Received Fail(int result);
    int RunParser(uint8_t code, std::string &body);
    void DispatcherThread();
    void JoinUnlessSelf(std::thread &thread);
    void JoinRunner();
    std::string BuildMessage(int code, const void *body, size_t length) const;

    std::string m_prefix;
    std::string m_custPrefix;
    std::vector<Parser> m_parsers;
    std::vector<Handler> m_handlers;
    std::atomic<uint8_t> m_expected{0};
    std::atomic<bool> m_pending{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_inputRejected{false};
    bool m_noDispatcher = false;
    int m_sndRcvTimeout = 30;
    std::atomic<IOChannel *> m_channel{nullptr};
    int m_readFailure = 0; // result of the last failed read (0 closed, -1 error); network thread only

    std::mutex m_requestLock;
    std::mutex m_receiveLock;
    std::recursive_mutex m_connectLock;
    std::mutex m_queueLock;
    std::condition_variable m_workQueued;
    std::deque<std::pair<uint8_t, std::string>> m_queue;
    std::mutex m_answerWaitLock;
    std::condition_variable m_answerArrived;

    std::mutex m_threadsLock;
    std::vector<std::thread> m_threadGroup;
    std::vector<std::thread> m_deferredJoins; // threads that asked to join themselves
    std::thread m_dispatcher;
    std::thread m_runner;
};
