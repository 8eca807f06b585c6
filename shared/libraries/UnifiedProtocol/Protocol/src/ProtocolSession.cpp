// The session operations of the engine: connect, disconnect, resume, channel events and timers.
#include "Exception.h"
#include "JsonRpcParameters.h"
#include "Module.h"
#include "Protocol.h"
#include "State.h"

#include <json/value.h>

#include <exception>

namespace unifiedprotocol {

namespace {

const char *const ConnectMethod = "protocol.connect";
const char *const DisconnectMethod = "protocol.disconnect";

} // namespace

void Protocol::connect(bool useForMedia, int context)
{
    EntryGuard guard(*this);
    static const char *const function = "unifiedprotocol::Protocol::connect";
    if (!mClientRole) {
        mPlatform->log(Platform::Error,
                       "[Protocol::connect]: Protocol Server trying to issue connect request.");
        throw InvalidOperationError(ModuleType::Protocol, ConnectMethod,
                                    "Protocol is not configured as client.", __FILE__, function, __LINE__);
    }
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Protocol, __FILE__, function, __LINE__);
    if (mLocalConfig.supportedProtocols.empty())
        throw ParameterNotConfiguredError(ModuleType::Protocol, "supportedProtocols", __FILE__, function,
                                          __LINE__);

    mPlatform->log(Platform::Debug, "[Protocol::connect] : Sending Connect request");
    JsonRpcMessage request;
    request.setType(JSONRPC_REQUEST);
    request.setMethod(ConnectMethod);
    Json::Value params(Json::objectValue);
    const auto putText = [&params](const char *key, const std::string &value) {
        if (!value.empty())
            params[key] = value;
    };
    putText("sessionID", mSessionID);
    Json::Value versions(Json::arrayValue);
    for (const Version &version : mLocalConfig.supportedProtocols)
        versions.append(version.toString());
    params["supportedProtocols"] = versions;
    putText("vendor", mLocalConfig.vendor);
    putText("productRange", mLocalConfig.productRange);
    putText("productName", mLocalConfig.productName);
    putText("productVersion", mLocalConfig.productVersion);
    putText("os", mLocalConfig.os);
    putText("guid", mLocalConfig.guid);
    putText("time", mPlatform->getCurrentTime());
    putText("userName", mLocalConfig.userName);
    if (useForMedia)
        params["useForMedia"] = true;
    request.setParams(params);
    try {
        sendRequest(request, nullptr, context);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[Protocol::connect] %s", e.getFullText().c_str());
        throw JsonError(ModuleType::Protocol, e.getMessage(), __FILE__, function, __LINE__);
    }
}

void Protocol::disconnect()
{
    EntryGuard guard(*this);
    static const char *const function = "unifiedprotocol::Protocol::disconnect";
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Protocol, __FILE__, function, __LINE__);
    JsonRpcMessage notification;
    notification.setType(JSONRPC_NOTIFICATION);
    notification.setMethod(DisconnectMethod);
    try {
        mState->handleOutgoingMessage(notification);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[Protocol::disconnect] %s", e.getFullText().c_str());
        throw JsonError(ModuleType::Protocol, e.getMessage(), __FILE__, function, __LINE__);
    }
    mPlatform->log(Platform::Debug, "[Protocol::disconnect] :disconnect notification sent");
}

void Protocol::resumeSession(PacketChannel *packetChannel, const JsonRpcID &requestId)
{
    EntryGuard guard(*this);
    static const char *const function = "unifiedprotocol::Protocol::resumeSession";
    if (mClientRole) {
        if (!requestId.isNull()) {
            mPlatform->log(Platform::Info, "[Protocol::resumeSession] invalid jsonID in client module");
            throw ModuleError(ModuleType::Protocol, "jsonID should be zero for client", __FILE__, function,
                              __LINE__);
        }
        mState->handleResumeSession();
        mPacketChannel = packetChannel;
        mPacketChannel->setListener(this);
        stopTimer(mResumeSessionTimer);
        mPacketChannel->open();
        mLastReceiveTime = clock32();
        registerAuthenticationTimer();
        mResumed = true;
        return;
    }
    if (requestId.isNull()) {
        mPlatform->log(Platform::Info, "[Protocol::resumeSession] invalid jsonID in server module");
        throw ModuleError(ModuleType::Protocol, "jsonID should not be zero for server", __FILE__, function,
                          __LINE__);
    }
    mState->handleResumeSession();
    mPacketChannel = packetChannel;
    mPacketChannel->setListener(this);
    stopTimer(mResumeSessionTimer);
    registerKeepAliveTimer();
    acceptConnect(requestId);
}

void Protocol::acceptConnect(const JsonRpcID &requestId)
{
    EntryGuard guard(*this);
    JsonRpcMessage reply;
    reply.setType(JSONRPC_RESPONSE_RESULT);
    reply.setMethod(ConnectMethod);
    reply.setId(requestId);
    Json::Value result(Json::objectValue);
    result["sessionID"] = mSessionID;
    Json::Value versions(Json::arrayValue);
    versions.append(mSessionVersion.toString());
    result["supportedProtocols"] = versions;
    result["vendor"] = mLocalConfig.vendor;
    result["productRange"] = mLocalConfig.productRange;
    result["productName"] = mLocalConfig.productName;
    result["productVersion"] = mLocalConfig.productVersion;
    result["os"] = mLocalConfig.os;
    result["guid"] = mLocalConfig.guid;
    result["userName"] = mLocalConfig.userName;
    result["time"] = mPlatform->getCurrentTime();
    reply.setResult(result);
    mState->handleOutgoingMessage(reply);
    mPlatform->log(Platform::Debug, "[Protocol::acceptConnect] : accept connect Reply sent");
}

// Channel events

void Protocol::connectedEvent()
{
    EntryGuard guard(*this);
    try {
        mPlatform->log(Platform::Debug, "[Protocol::connectedEvent]");
        mState->handleChannelEstablished();
        if (mListener)
            mListener->channelOpenedEvent();
        else
            mPlatform->log(Platform::Error, "[Protocol::connectedEvent]: _protocolEventListener not set");
        registerAuthenticationTimer();
        return;
    } catch (const Exception &e) {
        mPlatform->log(Platform::Warn, "[Protocol::connectedEvent] %s", e.getFullText().c_str());
    } catch (const std::exception &e) {
        mPlatform->log(Platform::Warn, "[Protocol::connectedEvent] %s", e.what());
    } catch (...) {
        mPlatform->log(Platform::Warn, "[Protocol::connectedEvent] unknown failure");
    }
    // A session that cannot start its guards must not run unguarded.
    closeChannel();
}

void Protocol::disconnectedEvent(const std::string &reason)
{
    EntryGuard guard(*this);
    mPlatform->log(Platform::Debug, "[Protocol::disconnectedEvent] <<%s>>", reason.c_str());
    if (mKeepAliveTimer) {
        stopTimer(mKeepAliveTimer);
        mPlatform->log(Platform::Debug, "[Protocol::disconnectedEvent] keepalive timer unregsiered");
    }
    if (mAuthenticationTimer) {
        stopTimer(mAuthenticationTimer);
        mPlatform->log(Platform::Debug, "[Protocol::disconnectedEvent] authentication timer unregsiered");
    }
    PacketChannel *lost = mPacketChannel;
    if (lost)
        lost->setListener(nullptr);
    try {
        mState->handleChannelDisconnected();
    } catch (const Exception &e) {
        mPlatform->log(Platform::Warn, "[Protocol::disconnectedEvent] %s", e.getFullText().c_str());
    } catch (const std::exception &e) {
        mPlatform->log(Platform::Warn, "[Protocol::disconnectedEvent] %s", e.what());
    } catch (...) {
        mPlatform->log(Platform::Warn, "[Protocol::disconnectedEvent] unknown failure");
    }
    // The listener may already have resumed the session on a new channel.
    if (mPacketChannel == lost)
        mPacketChannel = nullptr;
}

// Timers

void Protocol::timerEvent(int timerId, void *context)
{
    EntryGuard guard(*this);
    try {
        if (context) {
            static_cast<Module *>(context)->timerEvent(timerId);
            mPlatform->log(Platform::Debug, "[Protocol::timerEvent] id = %d", timerId);
        } else if (timerId == mKeepAliveTimer) {
            checkAlive();
        } else if (timerId == mResumeSessionTimer) {
            mResumeSessionTimer = 0;
            mPlatform->log(Platform::Debug, "[Protocol::timerEvent] resume session timer has expired.");
            mState->handleResumeSessionTimeout();
        } else if (timerId == mAuthenticationTimer) {
            mPlatform->log(Platform::Debug, "[Protocol::timerEvent] authentication timer has expired.");
            closeChannel();
        }
    } catch (const Exception &e) {
        mPlatform->log(Platform::Warn, "[Protocol::timerEvent] %s", e.getFullText().c_str());
    } catch (const std::exception &e) {
        mPlatform->log(Platform::Warn, "[Protocol::timerEvent] %s", e.what());
    } catch (...) {
        mPlatform->log(Platform::Warn, "[Protocol::timerEvent] unknown failure");
    }
}

void Protocol::checkAlive()
{
    const uint32_t now = clock32();
    mPlatform->log(Platform::Debug, "Checking if connection is still alive.");
    if (mLastReceiveTime != 0 && uint32_t(now - mLastReceiveTime) > PeerSilenceLimitMs) {
        mPlatform->log(Platform::Warn, "No alive messages for more than %d milli-seconds!",
                       int(PeerSilenceLimitMs));
        closeChannel();
        return;
    }
    sendTextMessage(std::string());
}

int Protocol::registerTimer(int intervalMs, void *context, bool singleShot)
{
    if (!mPlatform)
        return -1;
    return mPlatform->registerTimer(this, intervalMs, context, singleShot);
}

void Protocol::unregisterTimer(int timerId)
{
    mPlatform->log(Platform::Debug, "[Protocol::unregisterTimer] timer id = %d unregistered.", timerId);
    mPlatform->unregisterTimer(timerId);
}

void Protocol::stopTimer(int &timerId)
{
    if (timerId && mPlatform)
        mPlatform->unregisterTimer(timerId);
    timerId = 0;
}

namespace {

[[noreturn]] void timerNotRegistered(const char *function, int line)
{
    throw Exception("Timer not registered", __FILE__, function, line);
}

} // namespace

void Protocol::registerKeepAliveTimer()
{
    stopTimer(mKeepAliveTimer);
    const int id = registerTimer(KeepAliveIntervalMs, nullptr, false);
    if (id < 1)
        timerNotRegistered("unifiedprotocol::Protocol::registerKeepAliveTimer", __LINE__);
    mKeepAliveTimer = id;
    mLastReceiveTime = clock32();
    mPlatform->log(Platform::Debug, "[Protocol::registerKeepAliveTimer]  keepalive timer registered<<%d>>",
                   id);
}

void Protocol::registerAuthenticationTimer()
{
    stopTimer(mAuthenticationTimer);
    const int id = registerTimer(int(mAuthenticationTimeout), nullptr, false);
    if (id < 1)
        timerNotRegistered("unifiedprotocol::Protocol::registerAuthenticationTimer", __LINE__);
    mAuthenticationTimer = id;
    mPlatform->log(Platform::Debug,
                   "[Protocol::registerAuthenticationTimer]  authentication timer registered<<%d>>", id);
}

void Protocol::registerResumeSessionTimer()
{
    stopTimer(mResumeSessionTimer);
    const int id = registerTimer(ResumeSessionTimeoutMs, nullptr, true);
    if (id < 1)
        timerNotRegistered("unifiedprotocol::Protocol::registerResumeSessionTimer", __LINE__);
    mResumeSessionTimer = id;
    mPlatform->log(Platform::Debug,
                   "[Protocol::registerResumeSessionTimer]  resume session timer registered<<%d>>", id);
}

void Protocol::unregisterAuthenticationTimer()
{
    stopTimer(mAuthenticationTimer);
    mPlatform->log(Platform::Debug,
                   "[Protocol::unregisterAuthenticationTimer] authentication timer unregisterd.");
}

void Protocol::completeSession()
{
    stopTimer(mKeepAliveTimer);
    stopTimer(mResumeSessionTimer);
    if (mPacketChannel)
        mPacketChannel->setListener(nullptr);
    mPacketChannel = nullptr;
    setState(new Completed(this));
}

// Connect parameters and replies

void Protocol::connectCreateConfig(const Json::Value &params, ConnectParams &config, std::string &errorText)
{
    mPlatform->log(Platform::Debug, "[Protocol::connectCreateConfig]");
    if (!params.isObject()) {
        errorText += " :Supported version invalid/not received";
        return;
    }
    const Json::Value versions = params.get("supportedProtocols", Json::Value());
    if (versions.isNull() || !(versions.isString() || versions.isArray())) {
        mPlatform->log(Platform::Error, "[Protocol::connectCreateConfig]: supported version not received");
        errorText += " :Supported version invalid/not received";
    } else {
        mPlatform->log(Platform::Debug, "[Protocol::connectCreateConfig]: supportedVersions");
        const auto readVersion = [&](const std::string &text) {
            Version version;
            if (!Version::fromString(text, version)) {
                errorText += " :Supported version invalid/not received";
                return;
            }
            config.config.supportedProtocols.insert(version);
            mPlatform->log(Platform::Debug, "[Protocol::connectCreateConfig]: supportedVersion = %s",
                           version.toString().c_str());
        };
        if (versions.isString()) {
            readVersion(versions.asString());
        } else {
            for (const Json::Value &element : versions) {
                if (element.isString())
                    readVersion(element.asString());
                else
                    errorText += " :Version should be in string format";
            }
        }
    }
    const struct
    {
        const char *key;
        std::string *field;
        const char *line;
    } texts[] = {
        {"vendor", &config.config.vendor, "[Protocol::connectCreateConfig]: vendor = %s"},
        {"productName", &config.config.productName, "[Protocol::connectCreateConfig]: productName = %s"},
        {"productRange", &config.config.productRange, "[Protocol::connectCreateConfig]: productRange = %s"},
        {"productVersion", &config.config.productVersion,
         "[Protocol::connectCreateConfig]: productVersion = %s"},
        {"guid", &config.config.guid, "[Protocol::connectCreateConfig]: guid = %s"},
        {"time", &config.time, "[Protocol::connectCreateConfig]: time = %s"},
        {"os", &config.config.os, "[Protocol::connectCreateConfig]: config_os = %s"},
        {"sessionID", &config.sessionID, "[Protocol::connectCreateConfig]: sessionId = %s"},
    };
    for (const auto &text : texts) {
        getStringParameter(params, text.key, *text.field, errorText);
        mPlatform->log(Platform::Debug, text.line, text.field->c_str());
    }
    getBoolParameter(params, "useForMedia", config.useForMedia, errorText);
    mPlatform->log(Platform::Debug, "[Protocol::connectCreateConfig]: useForMedia = %d",
                   int(config.useForMedia));
    getStringParameter(params, "userName", config.config.userName, errorText);
    mPlatform->log(Platform::Debug, "[Protocol::connectCreateConfig]: userName = %s",
                   config.config.userName.c_str());
}

void Protocol::handleConnectReply(const JsonRpcMessage &message, int context)
{
    ConnectReplyParams reply;
    if (message.getType() == JSONRPC_RESPONSE_RESULT) {
        mPlatform->log(Platform::Debug, "[Protocol::handleConnectReply] is success connect reply");
        ConnectParams params;
        std::string errorText;
        connectCreateConfig(message.getResult(), params, errorText);
        if (!errorText.empty()) {
            mPlatform->log(Platform::Warn, "[Protocol::handleConnectReply] invalid parameters received %s",
                           errorText.c_str());
            reply.status = 1;
            reply.errorMessage = "invalid parameter received";
        }
        mSessionID = params.sessionID;
        mPeerConfig = params.config;
        reply.sessionID = params.sessionID;
        reply.time = params.time;
        reply.config = params.config;
        mSessionVersion =
            params.config.supportedProtocols.empty() ? Version() : *params.config.supportedProtocols.begin();
        if (mSessionVersion == Version())
            mPlatform->log(Platform::Warn, "[Protocol::handleConnectReply] version is not set");
        if (!mListener) {
            mPlatform->log(Platform::Error, "[Protocol::handleConnectReply] _protocolEventListener not set");
            return;
        }
        if (!params.useForMedia) {
            mListener->connectReplyEvent(reply, context);
            if (!mResumed) {
                mPlatform->log(Platform::Debug, "[Protocol::handleConnectReply] is connect reply");
                createBaseModuleAndNotify();
            }
        } else {
            PacketChannel *channel = mPacketChannel;
            completeSession();
            mListener->mediaConnectReplyEvent(params, channel);
        }
        return;
    }
    mPlatform->log(Platform::Debug, "[Protocol::handleConnectReply] is error connect reply");
    handleErrorPacket(message, reply);
    mPeerConfig = ConnectConfig();
    mSessionVersion = Version();
    if (mListener)
        mListener->connectReplyEvent(reply, context);
    else
        mPlatform->log(Platform::Error, "[Protocol::handleConnectReply] _protocolEventListener not set");
}

void Protocol::handleErrorPacket(const JsonRpcMessage &message, ReplyStatus &status)
{
    mPlatform->log(Platform::Debug, "[Protocol::handleErrorPacket]");
    status.status = 1;
    const Json::Value error = message.getError();
    if (!error.isObject())
        return;
    const Json::Value code = error.get("code", Json::Value());
    if (!code.isNull() && code.isUInt()) {
        status.errorCode = static_cast<ErrorCodes>(code.asUInt());
        mPlatform->log(Platform::Debug, "[Protocol::handleErrorPacket]: code =%d", int(code.asUInt()));
    }
    const Json::Value text = error.get("message", Json::Value());
    if (!text.isNull() && text.isString()) {
        status.errorMessage = text.asString();
        mPlatform->log(Platform::Debug, "[Protocol::handleErrorPacket]: message =%s",
                       status.errorMessage.c_str());
    }
}

void Protocol::handleProtocolModuleRequest(const JsonRpcMessage &message)
{
    const std::string method = message.getMethod();
    if (method == ConnectMethod) {
        if (mClientRole) {
            mPlatform->log(Platform::Debug,
                           "[Protocol::handleProtocolModuleRequest]: Protocol is not configured as "
                           "server hence can not serve connect request.");
            JsonRpcMessage reply;
            reply.setType(JSONRPC_RESPONSE_ERROR);
            reply.setMethod(ConnectMethod);
            reply.setId(message.getId());
            Json::Value error(Json::objectValue);
            error["code"] = int(INVALID_STATE_OPERATION);
            error["message"] = "Can not serve request. Protocol is not configured as server.";
            reply.setError(error);
            try {
                sendResponseMessage(reply);
            } catch (const JsonRpcException &e) {
                mPlatform->log(
                    Platform::Error,
                    "[Protocol::handleProtocolModuleRequest]: Can not send response to connect request.  %s",
                    e.getFullText().c_str());
            }
            return;
        }
        mPlatform->log(Platform::Debug, "[Protocol::handleProtocolModuleRequest] is connect Request");
        ConnectParams params;
        std::string errorText;
        connectCreateConfig(message.getParams(), params, errorText);
        if (!errorText.empty()) {
            mPlatform->log(
                Platform::Error,
                "[Protocol: handleProtocolModuleRequest]: invalid parameter received in connect message %s",
                errorText.c_str());
            JsonRpcMessage reply;
            reply.setType(JSONRPC_RESPONSE_ERROR);
            reply.setMethod(ConnectMethod);
            reply.setId(message.getId());
            Json::Value error(Json::objectValue);
            error["code"] = int(INVALID_PARAMETER_RECEIVED);
            error["message"] = errorCodeToString(INVALID_PARAMETER_RECEIVED) + ":" + errorText;
            reply.setError(error);
            try {
                sendResponseMessage(reply);
            } catch (const Exception &e) {
                mPlatform->log(
                    Platform::Error,
                    "[Protocol::handleProtocolModuleRequest]: Can not send response to connect request.  %s",
                    e.getFullText().c_str());
            }
            return;
        }
        if (!mListener) {
            mPlatform->log(Platform::Error,
                           "[Protocol::handleProtocolModuleRequest] _protocolEventListener not set");
            return;
        }
        auto request = std::make_shared<IncomingConnectRequest>(params, message.getId(), this);
        if (!params.sessionID.empty()) {
            mListener->resumeSessionRequestEvent(request, mPacketChannel);
            return;
        }
        mPeerConfig = params.config;
        if (params.useForMedia)
            mListener->mediaConnectRequestEvent(request, mPacketChannel);
        else
            mListener->connectRequestEvent(request);
        return;
    }
    if (method == DisconnectMethod) {
        mPlatform->log(Platform::Debug, "[Protocol::handleProtocolModuleRequest] is disconnect notification");
        handleDisconnect();
        return;
    }
    mPlatform->log(Platform::Warn, "[Protocol::handleProtocolModuleRequest] wrong method name received");
}

void Protocol::handleDisconnect()
{
    mPlatform->log(Platform::Debug, "[Protocol::handleDisconnect] :disconnect notification received");
    try {
        disconnect();
    } catch (const Exception &e) {
        mPlatform->log(Platform::Warn, "[Protocol::disconnect] %s", e.getFullText().c_str());
    }
    if (!mListener) {
        mPlatform->log(Platform::Error, "[Protocol::handleDisconnect] :_protocolEventListener not set");
        return;
    }
    deleteModules();
    mPendingRequests.clear();
    mSessionVersion = Version();
    stopTimer(mKeepAliveTimer);
    mListener->disconnectEvent();
    if (mPacketChannel) {
        PacketChannel *channel = mPacketChannel;
        channel->setListener(nullptr);
        mPacketChannel = nullptr;
        channel->disconnect();
    }
}

} // namespace unifiedprotocol
