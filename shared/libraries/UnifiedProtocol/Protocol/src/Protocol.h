#pragma once

#include "ConnectParams.h"
#include "ErrorCodes.h"
#include "JsonRpcID.h"
#include "JsonRpcMessage.h"
#include "ModuleType.h"
#include "PacketChannel.h"
#include "Platform.h"
#include "ProtocolEventListener.h"
#include "Version.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace unifiedprotocol {

class AuthenticationModule;
class BaseModule;
class ExtensionModule;
class Module;
class Protocol;
class State;

// Server role: one received "protocol.connect", handed to the listener. The application answers it
// once with accept() or refuse(); the request borrows the engine, which must outlive the answer.
class IncomingConnectRequest
{
public:
    IncomingConnectRequest(const ConnectParams &params, const JsonRpcID &id, Protocol *protocol)
        : mParams(params), mId(id), mProtocol(protocol)
    {
    }

    const ConnectParams &getParams() const { return mParams; }
    const JsonRpcID &getId() const { return mId; }
    Protocol *getProtocol() const { return mProtocol; }

    // Opens the session: the result names the session id (a new one unless the engine holds one)
    // and the lowest protocol version both ends speak. False, after answering 1004, when they share
    // none. Throws what the state machine or the writer refuse.
    bool accept();
    // Answers with an error response of the code and its text.
    void refuse(ErrorCodes code);

private:
    ConnectParams mParams;
    JsonRpcID mId;
    Protocol *mProtocol;
};

// The engine of one unified-protocol session in the client or the server role. It owns its state,
// the authentication module, the base module and the optional modules; it borrows the platform, the
// packet channel, its listener and the extension modules. Everything runs on the thread of the
// platform and the channel; nothing is locked.
class Protocol : public PacketChannelEventListener, public PlatformEventListener
{
public:
    static constexpr int KeepAliveIntervalMs = 2000;
    static constexpr uint32_t PeerSilenceLimitMs = 5000;
    static constexpr int ResumeSessionTimeoutMs = 15000;

    struct PendingRequest
    {
        Module *module = nullptr;
        std::string method;
        int context = 0;
    };

    // Keeps states replaced during a call alive until the outermost call into the engine returns,
    // since a replaced state may still be running further up the stack. Every entry point holds
    // one; code that calls the current state directly holds one around the call.
    class EntryGuard
    {
    public:
        explicit EntryGuard(Protocol &protocol);
        ~EntryGuard();
        EntryGuard(const EntryGuard &) = delete;
        EntryGuard &operator=(const EntryGuard &) = delete;

    private:
        Protocol &mProtocol;
    };

    Protocol(Platform *platform, bool clientRole);
    ~Protocol() override;

    void setEventListener(ProtocolEventListener *listener) { mListener = listener; }
    ProtocolEventListener *getEventListener() const { return mListener; }
    bool isClient() const { return mClientRole; }
    Platform *getPlatform() const { return mPlatform; }
    PacketChannel *getPacketChannel() const { return mPacketChannel; }

    // Session operations.
    void configure(const ConnectConfig &config);
    // Borrows the channel, makes the authentication module and opens the channel.
    void setChannel(PacketChannel *packetChannel);
    // Client: sends "protocol.connect"; context comes back with connectReplyEvent.
    void connect(bool useForMedia, int context);
    // Sends "protocol.disconnect" through the current state, which refuses it (throws Exception) once
    // the session is over (DISCONNECTED, COMPLETED).
    void disconnect();
    // Continues the current session on a new channel (client: null id; server: the id of the
    // peer's connect on the new channel).
    void resumeSession(PacketChannel *packetChannel, const JsonRpcID &requestId);

    // Sending; refusals of the state machine and the writer reach the caller.
    JsonRpcID sendRequest(JsonRpcMessage &message, Module *module, int context, const char *binary = nullptr,
                          uint32_t binaryLength = 0);
    void sendResponseMessage(const JsonRpcMessage &message, const char *binary = nullptr,
                             uint32_t binaryLength = 0);
    void sendErrorPacket(int code, const std::string &text, const JsonRpcID &id);
    // Used by the states once they accepted an outgoing message.
    void sendMessage(const JsonRpcMessage &message, const char *binary = nullptr, uint32_t binaryLength = 0);
    void sendTextMessage(const std::string &text);

    // Dispatch, used by the states.
    void handleRequest(const JsonRpcMessage &message, const char *binary = nullptr,
                       uint32_t binaryLength = 0);
    void handleReply(const JsonRpcMessage &message);

    // State machine support.
    void setState(State *state);
    State *getState() const { return mState; }
    std::string getStateName() const;
    void closeChannel();
    void resetSession();
    void completeSession();
    void registerKeepAliveTimer();
    void registerAuthenticationTimer();
    void registerResumeSessionTimer();
    void unregisterAuthenticationTimer();
    // Whether a lost channel may be resumed: both ends' capabilities, held by the base module.
    bool canResumeSession() const;

    // Timers for modules: a non-null context is the Module whose timerEvent runs.
    int registerTimer(int intervalMs, void *context, bool singleShot);
    void unregisterTimer(int timerId);

    // Modules.
    Module *getOptionalModule(ModuleType type, RoleType role);
    void createOptionalModule(ModuleType type, RoleType role);
    void removeOptionalModule(ModuleType type, RoleType role);
    ExtensionModule *getExtensionModule(const std::string &name, RoleType role);
    void setExtensionModule(const std::string &name, ExtensionModule *module, RoleType role);
    void removeExtensionModule(const std::string &name, RoleType role);
    void removePendingRequests(Module *module);
    AuthenticationModule *getAuthenticationModule() const { return mAuthenticationModule; }
    BaseModule *getBaseModule() const { return mBaseModule; }

    const std::string &getSessionID() const { return mSessionID; }
    const Version &getSessionVersion() const { return mSessionVersion; }
    const ConnectConfig &getLocalConfig() const { return mLocalConfig; }
    const ConnectConfig &getPeerConfig() const { return mPeerConfig; }
    const std::set<Version> &getSupportedVersions() const { return mSupportedVersions; }
    bool isResumed() const { return mResumed; }
    size_t pendingRequestCount() const { return mPendingRequests.size(); }

    // Server: answers a connect with the session's result (accept) or an error (refuse).
    void acceptConnect(const JsonRpcID &requestId);
    void setSessionID(const std::string &sessionID) { mSessionID = sessionID; }
    void setSessionVersion(const Version &version) { mSessionVersion = version; }
    void setPeerConfig(const ConnectConfig &config) { mPeerConfig = config; }

    // PacketChannelEventListener
    void packetReceived(Packet *packet) override;
    void connectedEvent() override;
    void disconnectedEvent(const std::string &reason) override;
    // PlatformEventListener
    void timerEvent(int timerId, void *context) override;

    // Test access to the id counter, so that its wrap can be reached.
    void setRequestIdCounter(int value) { mRequestIdCounter = value; }

private:
    void processMessage(JsonRpcMessage message, const char *binary, uint32_t binaryLength);
    void answerRefusedRequest(const JsonRpcMessage &message);
    void connectCreateConfig(const Json::Value &params, ConnectParams &config, std::string &errorText);
    void handleConnectReply(const JsonRpcMessage &message, int context);
    void handleErrorPacket(const JsonRpcMessage &message, ReplyStatus &status);
    void handleProtocolModuleRequest(const JsonRpcMessage &message);
    void handleDisconnect();

public:
    // Makes the base module of the session version and hands it to the listener (the client after
    // a connect reply, the server when it accepts a connect).
    void createBaseModuleAndNotify(RoleType role = RoleType::Client);

private:
    void checkAlive();
    void stopTimer(int &timerId);
    void deleteModules();
    void validateProtocolVersion(const ConnectConfig &config);
    uint32_t clock32();

    int mKeepAliveTimer = 0;
    int mResumeSessionTimer = 0;
    int mAuthenticationTimer = 0;
    std::string mSessionID;
    unsigned int mAuthenticationTimeout = 120000;
    PacketChannel *mPacketChannel = nullptr;
    Platform *mPlatform;
    ProtocolEventListener *mListener = nullptr;
    bool mClientRole;
    std::set<Version> mSupportedVersions;
    Version mSessionVersion;
    uint32_t mLastReceiveTime = 0;
    BaseModule *mBaseModule = nullptr;
    AuthenticationModule *mAuthenticationModule = nullptr;
    int mRequestIdCounter = 0;
    bool mResumed = false;
    std::map<JsonRpcID, PendingRequest> mPendingRequests;
    ConnectConfig mLocalConfig;
    ConnectConfig mPeerConfig;
    std::map<ModuleType, Module *> mClientModules;
    std::map<ModuleType, Module *> mServerModules;
    std::map<std::string, ExtensionModule *> mClientExtensionModules;
    std::map<std::string, ExtensionModule *> mServerExtensionModules;
    State *mState = nullptr;
    // States replaced during the current call into the engine, freed when it returns.
    std::vector<std::unique_ptr<State>> mRetiredStates;
    int mDepth = 0;
};

} // namespace unifiedprotocol
