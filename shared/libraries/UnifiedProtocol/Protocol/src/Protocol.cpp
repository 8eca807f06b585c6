#include "Protocol.h"

#include "AuthenticationModule.h"
#include "BaseModule.h"
#include "Exception.h"
#include "JsonRpcParameters.h"
#include "Module.h"
#include "ModuleFactory.h"
#include "State.h"

#include <json/value.h>

#include <exception>
#include <utility>
#include <vector>

namespace unifiedprotocol {

namespace {

const char *const ConnectMethod = "protocol.connect";
const char *const DisconnectMethod = "protocol.disconnect";

// The media keys of a receiver notification are secrets: they never reach a log line.
const char *const SecretKeys[] = {"encryptionKey", "authenticationKey"};

void maskSecrets(Json::Value &value)
{
    if (value.isObject()) {
        for (const std::string &name : value.getMemberNames()) {
            bool secret = false;
            for (const char *key : SecretKeys)
                secret = secret || name == key;
            if (secret)
                value[name] = "***";
            else
                maskSecrets(value[name]);
        }
    } else if (value.isArray()) {
        for (Json::Value &element : value)
            maskSecrets(element);
    }
}

// The message's text for a debug line.
std::string loggable(const JsonRpcMessage &message)
{
    JsonRpcMessage copy = message;
    Json::Value params = copy.getParams();
    Json::Value result = copy.getResult();
    maskSecrets(params);
    maskSecrets(result);
    copy.setParams(params);
    copy.setResult(result);
    try {
        return copy.toString();
    } catch (const Exception &) {
        return std::string();
    }
}

std::string loggableText(const std::string &text)
{
    try {
        return loggable(JsonRpcMessage(text));
    } catch (const Exception &) {
        return std::string();
    }
}

} // namespace

Protocol::EntryGuard::EntryGuard(Protocol &protocol) : mProtocol(protocol)
{
    ++mProtocol.mDepth;
}

Protocol::EntryGuard::~EntryGuard()
{
    if (--mProtocol.mDepth == 0)
        mProtocol.mRetiredStates.clear();
}

bool IncomingConnectRequest::accept()
{
    Protocol *protocol = mProtocol;
    Version common;
    for (const Version &version : mParams.config.supportedProtocols) {
        if (protocol->getSupportedVersions().count(version)) {
            common = version;
            break;
        }
    }
    if (common == Version()) {
        refuse(INVALID_PARAMETER_RECEIVED);
        return false;
    }
    protocol->setPeerConfig(mParams.config);
    protocol->setSessionVersion(common);
    if (protocol->getSessionID().empty())
        protocol->setSessionID(protocol->getPlatform()->generateUuid());
    protocol->acceptConnect(mId);
    protocol->createBaseModuleAndNotify(RoleType::Server);
    return true;
}

void IncomingConnectRequest::refuse(ErrorCodes code)
{
    JsonRpcMessage reply;
    reply.setType(JSONRPC_RESPONSE_ERROR);
    reply.setMethod(ConnectMethod);
    reply.setId(mId);
    Json::Value error(Json::objectValue);
    error["code"] = int(code);
    error["message"] = errorCodeToString(code);
    reply.setError(error);
    mProtocol->sendResponseMessage(reply);
}

Protocol::Protocol(Platform *platform, bool clientRole)
    : mPlatform(platform), mClientRole(clientRole), mSupportedVersions{Version(1, 0)}, mState(new Idle(this))
{
}

Protocol::~Protocol()
{
    if (mPacketChannel)
        mPacketChannel->setListener(nullptr);
    mPacketChannel = nullptr;
    stopTimer(mKeepAliveTimer);
    stopTimer(mResumeSessionTimer);
    stopTimer(mAuthenticationTimer);
    delete mState;
    mState = nullptr;
    deleteModules();
    mRetiredStates.clear();
}

std::string Protocol::getStateName() const
{
    return mState ? mState->getName() : std::string();
}

void Protocol::setState(State *state)
{
    if (mState)
        mRetiredStates.emplace_back(mState);
    mState = state;
    if (mDepth == 0)
        mRetiredStates.clear();
}

void Protocol::closeChannel()
{
    if (mPacketChannel)
        mPacketChannel->disconnect();
}

uint32_t Protocol::clock32()
{
    return mPlatform ? uint32_t(mPlatform->getElapsedTimeMs()) : 0;
}

// Configuration and channel

void Protocol::configure(const ConnectConfig &config)
{
    mPlatform->log(Platform::Debug, "[Protocol::configure]");
    mLocalConfig = config;
    if (config.supportedProtocols.empty())
        throw ParameterNotConfiguredError(ModuleType::Protocol, "supportedProtocols", __FILE__,
                                          "unifiedprotocol::Protocol::configure", __LINE__);
    validateProtocolVersion(config);
}

void Protocol::validateProtocolVersion(const ConnectConfig &config)
{
    for (const Version &version : config.supportedProtocols) {
        if (!mSupportedVersions.count(version))
            throw InvalidParameterError(ModuleType::Protocol, "supportedProtocols", version.toString(),
                                        __FILE__, "unifiedprotocol::Protocol::validateProtocolVersion",
                                        __LINE__);
    }
}

void Protocol::setChannel(PacketChannel *packetChannel)
{
    EntryGuard guard(*this);
    mPacketChannel = packetChannel;
    mPacketChannel->setListener(this);
    delete mAuthenticationModule;
    mAuthenticationModule = new AuthenticationModule(mPlatform, this);
    mPacketChannel->open();
}

// Sending

JsonRpcID Protocol::sendRequest(JsonRpcMessage &message, Module *module, int context, const char *binary,
                                uint32_t binaryLength)
{
    EntryGuard guard(*this);
    if (mRequestIdCounter == 2147483647)
        mRequestIdCounter = 0;
    const JsonRpcID id(int32_t(++mRequestIdCounter));
    message.setId(id);
    mState->handleOutgoingMessage(message, binary, binaryLength);

    auto existing = mPendingRequests.find(id);
    if (existing != mPendingRequests.end()) {
        mPlatform->log(Platform::Info, "[Protocol::validateAndClearExistingJsonID]: Duplicate request");
        JsonRpcMessage lost;
        lost.setType(JSONRPC_RESPONSE_ERROR);
        lost.setMethod(existing->second.method);
        lost.setId(id);
        Json::Value error(Json::objectValue);
        error["code"] = int(RESPONSE_NOT_RECEIVED);
        error["message"] = errorCodeToString(RESPONSE_NOT_RECEIVED);
        lost.setError(error);
        handleReply(lost);
        mPendingRequests.erase(id);
    }
    mPendingRequests[id] = PendingRequest{module, message.getMethod(), context};
    return id;
}

void Protocol::sendResponseMessage(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength)
{
    EntryGuard guard(*this);
    mPlatform->log(Platform::Debug,
                   "[Protocol::sendResponseMessage] : sending response/notification message.");
    mState->handleOutgoingMessage(message, binary, binaryLength);
}

void Protocol::sendErrorPacket(int code, const std::string &text, const JsonRpcID &id)
{
    EntryGuard guard(*this);
    mPlatform->log(Platform::Debug, "[Protocol::sendErrorPacket]");
    JsonRpcMessage reply;
    reply.setType(JSONRPC_RESPONSE_ERROR);
    reply.setId(id);
    Json::Value error(Json::objectValue);
    error["code"] = code;
    error["message"] = text;
    reply.setError(error);
    mState->handleOutgoingMessage(reply);
}

void Protocol::sendMessage(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength)
{
    const std::string text = message.toString();
    mPlatform->log(Platform::Debug, "[Protocol::sendMessage] sending text message : %s",
                   loggable(message).c_str());
    if (!mPacketChannel)
        return;
    Packet packet;
    std::vector<char> textBytes(text.begin(), text.end());
    packet.text = textBytes.data();
    packet.textLength = uint32_t(textBytes.size());
    if (binary) {
        packet.binary = const_cast<char *>(binary);
        packet.binaryLength = binaryLength;
    }
    mPacketChannel->sendPacket(packet);
}

void Protocol::sendTextMessage(const std::string &text)
{
    mPlatform->log(Platform::Debug, "[Protocol::sendTextMessage] sending text message : %s",
                   loggableText(text).c_str());
    if (!mPacketChannel)
        return;
    Packet packet;
    std::vector<char> textBytes(text.begin(), text.end());
    packet.text = textBytes.empty() ? nullptr : textBytes.data();
    packet.textLength = uint32_t(textBytes.size());
    mPacketChannel->sendPacket(packet);
}

// Receiving

void Protocol::packetReceived(Packet *packet)
{
    EntryGuard guard(*this);
    mPlatform->log(Platform::Debug, "[Protocol::packetReceived]");
    mLastReceiveTime = clock32();
    if (!packet || packet->textLength == 0 || !packet->text)
        return;

    JsonRpcMessage message;
    try {
        message = JsonRpcMessage(std::string(packet->text, packet->textLength));
    } catch (const Exception &e) {
        mPlatform->log(Platform::Warn, "[Protocol::packetReceived] %s", e.getFullText().c_str());
        return;
    } catch (const std::exception &e) {
        mPlatform->log(Platform::Warn, "[Protocol::packetReceived] %s", e.what());
        return;
    }

    try {
        processMessage(message, packet->binary, packet->binaryLength);
        return;
    } catch (const Exception &e) {
        mPlatform->log(Platform::Warn, "[Protocol::packetReceived] %s", e.getFullText().c_str());
    } catch (const std::exception &e) {
        mPlatform->log(Platform::Warn, "[Protocol::packetReceived] %s", e.what());
    } catch (...) {
        mPlatform->log(Platform::Warn, "[Protocol::packetReceived] unknown failure");
    }
    if (message.getType() == JSONRPC_REQUEST)
        answerRefusedRequest(message);
}

void Protocol::processMessage(JsonRpcMessage message, const char *binary, uint32_t binaryLength)
{
    if (message.getType() == JSONRPC_RESPONSE_RESULT || message.getType() == JSONRPC_RESPONSE_ERROR) {
        auto pending = mPendingRequests.find(message.getId());
        if (pending == mPendingRequests.end()) {
            mPlatform->log(Platform::Debug, "[Protocol::packetReceived] Invalid ID Received");
            return;
        }
        message.setMethod(pending->second.method);
    }
    mPlatform->log(Platform::Debug, "[Protocol::packetReceived] Received message = %s",
                   loggable(message).c_str());
    mState->handleIncomingMessage(message, binary, binaryLength);
}

void Protocol::answerRefusedRequest(const JsonRpcMessage &message)
{
    try {
        sendErrorPacket(INVALID_PROTOCOL_ROLE, errorCodeToString(INVALID_PROTOCOL_ROLE), message.getId());
    } catch (const Exception &e) {
        mPlatform->log(Platform::Warn, "[Protocol::packetReceived] %s", e.getFullText().c_str());
    } catch (const std::exception &e) {
        mPlatform->log(Platform::Warn, "[Protocol::packetReceived] %s", e.what());
    }
}

// Dispatch

void Protocol::handleRequest(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength)
{
    const std::string method = message.getMethod();
    const ModuleType type = getModuleTypeFromMethod(method);
    switch (type) {
    case ModuleType::Protocol:
        handleProtocolModuleRequest(message);
        return;
    case ModuleType::Base:
        if (mBaseModule)
            mBaseModule->handleMessage(message);
        return;
    case ModuleType::Authentication:
        if (mAuthenticationModule)
            mAuthenticationModule->handleMessage(message);
        return;
    case ModuleType::Compositor:
    case ModuleType::Resource:
    case ModuleType::Pointer: {
        const std::pair<std::map<ModuleType, Module *> *, const char *> halves[] = {
            {&mClientModules, "[Protocol::handleRequest] client module not configured"},
            {&mServerModules, "[Protocol::handleRequest] server module not configured"}};
        for (const auto &half : halves) {
            auto it = half.first->find(type);
            if (it == half.first->end())
                mPlatform->log(Platform::Debug, "%s", half.second);
            else if (it->second)
                it->second->handleMessage(message, binary, binaryLength);
        }
        return;
    }
    case ModuleType::Extension: {
        const std::string prefix = method.substr(0, method.find('.'));
        for (auto *table : {&mClientExtensionModules, &mServerExtensionModules}) {
            auto it = table->find(prefix);
            if (it != table->end() && it->second)
                it->second->handleMessage(message, binary, binaryLength);
        }
        return;
    }
    }
}

void Protocol::handleReply(const JsonRpcMessage &message)
{
    const JsonRpcID id = message.getId();
    switch (id.getType()) {
    case JSONRPC_ID_INT:
        mPlatform->log(Platform::Debug, "[Protocol::handleReply] is reply type with id = %d", id.asInt());
        break;
    case JSONRPC_ID_UINT:
        mPlatform->log(Platform::Debug, "[Protocol::handleReply] is reply type with id = %u", id.asUint());
        break;
    case JSONRPC_ID_INT64:
        mPlatform->log(Platform::Debug, "[Protocol::handleReply] is reply type with id = %lld",
                       static_cast<long long>(id.asInt64()));
        break;
    case JSONRPC_ID_UINT64:
        mPlatform->log(Platform::Debug, "[Protocol::handleReply] is reply type with id = %llu",
                       static_cast<unsigned long long>(id.asUint64()));
        break;
    case JSONRPC_ID_STRING:
        mPlatform->log(Platform::Debug, "[Protocol::handleReply] is reply type with id = %s",
                       id.asString().c_str());
        break;
    default:
        mPlatform->log(Platform::Debug, "[Protocol::handleReply] is reply type with id = null");
    }

    auto it = mPendingRequests.find(id);
    if (it == mPendingRequests.end()) {
        mPlatform->log(Platform::Debug, "[Protocol::handleReply] request id does not exist");
        return;
    }
    const PendingRequest pending = it->second;
    if (pending.module) {
        mPlatform->log(Platform::Debug, "[Protocol::handleReply] is Modules class Reply");
        // Erased before the module runs: it may send a request that reuses the id after a wrap.
        mPendingRequests.erase(it);
        pending.module->handleResponse(pending.method, message, pending.context);
        return;
    }
    if (pending.method == ConnectMethod) {
        mPlatform->log(Platform::Debug, "[Protocol::handleReply] is connect reply  with id");
        mPendingRequests.erase(it);
        handleConnectReply(message, pending.context);
    }
}

// Modules

Module *Protocol::getOptionalModule(ModuleType type, RoleType role)
{
    std::map<ModuleType, Module *> *table = nullptr;
    const char *missing = nullptr;
    if (role == RoleType::Client) {
        table = &mClientModules;
        missing = "[Protocol::getOptionalModule]: client module not configured";
    } else if (role == RoleType::Server) {
        table = &mServerModules;
        missing = "[Protocol::getOptionalModule]: server module not configured";
    } else {
        return nullptr;
    }
    auto it = table->find(type);
    if (it == table->end()) {
        mPlatform->log(Platform::Debug, "%s", missing);
        return nullptr;
    }
    return it->second;
}

void Protocol::createOptionalModule(ModuleType type, RoleType role)
{
    std::map<ModuleType, Module *> *table =
        role == RoleType::Client ? &mClientModules : (role == RoleType::Server ? &mServerModules : nullptr);
    Module *module = createModule(type, role, mSessionVersion, mPlatform, this);
    if (!module) {
        mPlatform->log(Platform::Error, "[Protocol::createOptionalModule]: module not created");
        return;
    }
    if (!table) {
        delete module;
        return;
    }
    Module *&slot = (*table)[type];
    if (slot && slot != module) {
        removePendingRequests(slot);
        delete slot;
    }
    slot = module;
}

void Protocol::removeOptionalModule(ModuleType type, RoleType role)
{
    std::map<ModuleType, Module *> *table =
        role == RoleType::Client ? &mClientModules : (role == RoleType::Server ? &mServerModules : nullptr);
    if (!table)
        return;
    auto it = table->find(type);
    if (it == table->end())
        return;
    Module *module = it->second;
    removePendingRequests(module);
    table->erase(it);
    delete module;
}

ExtensionModule *Protocol::getExtensionModule(const std::string &name, RoleType role)
{
    std::map<std::string, ExtensionModule *> *table =
        role == RoleType::Client ? &mClientExtensionModules
                                 : (role == RoleType::Server ? &mServerExtensionModules : nullptr);
    if (!table)
        return nullptr;
    auto it = table->find(name);
    if (it == table->end()) {
        mPlatform->log(Platform::Debug, "[Protocol::getExtensionModule]: module not configured");
        return nullptr;
    }
    return it->second;
}

void Protocol::setExtensionModule(const std::string &name, ExtensionModule *module, RoleType role)
{
    if (role == RoleType::Client)
        mClientExtensionModules[name] = module;
    else if (role == RoleType::Server)
        mServerExtensionModules[name] = module;
}

void Protocol::removeExtensionModule(const std::string &name, RoleType role)
{
    std::map<std::string, ExtensionModule *> *table =
        role == RoleType::Client ? &mClientExtensionModules
                                 : (role == RoleType::Server ? &mServerExtensionModules : nullptr);
    if (!table)
        return;
    auto it = table->find(name);
    if (it == table->end())
        return;
    removePendingRequests(it->second);
    table->erase(it);
}

void Protocol::removePendingRequests(Module *module)
{
    for (auto it = mPendingRequests.begin(); it != mPendingRequests.end();) {
        if (it->second.module == module)
            it = mPendingRequests.erase(it);
        else
            ++it;
    }
}

void Protocol::deleteModules()
{
    for (auto *table : {&mClientModules, &mServerModules}) {
        std::map<ModuleType, Module *> modules;
        modules.swap(*table);
        for (auto &entry : modules)
            delete entry.second;
    }
    AuthenticationModule *authentication = mAuthenticationModule;
    mAuthenticationModule = nullptr;
    delete authentication;
    BaseModule *base = mBaseModule;
    mBaseModule = nullptr;
    delete base;
    mClientExtensionModules.clear();
    mServerExtensionModules.clear();
}

void Protocol::resetSession()
{
    deleteModules();
    mPendingRequests.clear();
    mSessionVersion = Version();
}

bool Protocol::canResumeSession() const
{
    return mBaseModule && mBaseModule->getLocalCapabilities().canResumeSession &&
           mBaseModule->getPeerCapabilities().canResumeSession;
}

void Protocol::createBaseModuleAndNotify(RoleType role)
{
    auto *base =
        static_cast<BaseModule *>(createModule(ModuleType::Base, role, mSessionVersion, mPlatform, this));
    if (!base) {
        mPlatform->log(Platform::Error, "[Protocol::createBaseModuleAndNotify] Base not created");
        return;
    }
    delete mBaseModule;
    mBaseModule = base;
    mPlatform->log(Platform::Debug, "[Protocol::createBaseModuleAndNotify] Base module created");
    if (mListener)
        mListener->baseModuleAddedEvent(mBaseModule);
}

} // namespace unifiedprotocol
