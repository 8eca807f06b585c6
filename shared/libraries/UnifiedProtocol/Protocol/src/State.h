#pragma once

#include <cstdint>
#include <string>

namespace unifiedprotocol {

class JsonRpcMessage;
class Protocol;

// One state of a session. Every message sent or received, and every channel and resume event,
// passes through the current state, which refuses what it does not allow with an Exception naming
// itself, or moves the engine to the next state and hands the message on. A refused message leaves
// the state unchanged. The engine owns the current state; a state replaced by setState is freed by
// the engine once the call that replaced it has returned.
class State
{
public:
    State(Protocol *protocol, const std::string &name) : mProtocol(protocol), mName(name) {}
    virtual ~State() = default;

    virtual void handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                                       uint32_t binaryLength) = 0;
    void handleIncomingMessage(const JsonRpcMessage &message) { handleIncomingMessage(message, nullptr, 0); }
    virtual void handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                                       uint32_t binaryLength) = 0;
    void handleOutgoingMessage(const JsonRpcMessage &message) { handleOutgoingMessage(message, nullptr, 0); }
    virtual void handleChannelEstablished() = 0;
    // Default: COMPLETED, the session is reset and the listener hears channelClosedEvent.
    virtual void handleChannelDisconnected();
    virtual void handleResumeSession();
    virtual void handleResumeSessionTimeout();

    const std::string &getName() const { return mName; }

protected:
    // Throws the state's refusal.
    [[noreturn]] void refuse(const std::string &message, const char *function, int line) const;
    void complete();

    Protocol *mProtocol;
    std::string mName;
};

class Idle : public State
{
public:
    explicit Idle(Protocol *protocol) : State(protocol, "IDLE") {}
    void handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleChannelEstablished() override;
};

class ChannelEstablished : public State
{
public:
    explicit ChannelEstablished(Protocol *protocol) : State(protocol, "CHANNEL_ESTABLISHED") {}
    void handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleChannelEstablished() override;
};

class Connecting : public State
{
public:
    explicit Connecting(Protocol *protocol) : State(protocol, "CONNECTING") {}
    void handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleChannelEstablished() override;
};

class Connected : public State
{
public:
    explicit Connected(Protocol *protocol) : State(protocol, "CONNECTED") {}
    void handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleChannelEstablished() override;
    // Suspends the session when both ends allow resuming, else the default.
    void handleChannelDisconnected() override;
};

class Disconnecting : public State
{
public:
    explicit Disconnecting(Protocol *protocol) : State(protocol, "DISCONNECTING") {}
    void handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleChannelEstablished() override;
};

class Disconnected : public State
{
public:
    explicit Disconnected(Protocol *protocol) : State(protocol, "DISCONNECTED") {}
    void handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleChannelEstablished() override;
};

class ResumeSession : public State
{
public:
    explicit ResumeSession(Protocol *protocol) : State(protocol, "RESUME_SESSION") {}
    void handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleChannelEstablished() override;
    void handleChannelDisconnected() override;
    void handleResumeSession() override;
    void handleResumeSessionTimeout() override;
};

class Completed : public State
{
public:
    explicit Completed(Protocol *protocol) : State(protocol, "COMPLETED") {}
    void handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleChannelEstablished() override;
    void handleChannelDisconnected() override;
};

} // namespace unifiedprotocol
