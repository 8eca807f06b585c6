/*
 * Plays the Base Unit's end of a session and keeps a record of what reaches it. Authentication
 * requests go from the protocol to a box, whose verdicts and answers come back through the
 * listener methods here and are sent as replies. Once the base module exists, BaseSide accepts the
 * set-up and attaches a listener object to each compositor, pointer and resource module created.
 * These objects write into the unit's private fields, which the accessors read. A resumed session
 * moves the new connection's channel into the suspended unit, which keeps its protocol and
 * records.
 */
#include "UnifiedBaseUnit.h"

#include "DefaultPacketChannel.h"
#include "DeviceCertificateAuthenticationBox.h"
#include "Exception.h"
#include "FakeButtonProvider.h"
#include "NullAuthenticationBox.h"
#include "RecordingChannel.h"

#include <algorithm>

using namespace unifiedprotocol;

// The initialisers follow the order of the members in the class: mChannel has to be made before
// the packet channel and the provider, which both use it.
UnifiedBaseUnit::UnifiedBaseUnit(Platform *platform, Channel *channel, const ButtonIdentity &identity)
    : mPlatform(platform), mChannel(new RecordingChannel(channel)),
      mPacketChannel(new DefaultPacketChannel(platform, mChannel)),
      mProvider(new FakeButtonProvider(identity, mChannel)), mProtocol(new Protocol(platform, false))
{
    ConnectConfig config;
    config.vendor = "Test";
    config.productRange = "Base Unit";
    config.productName = "Unified Base Unit";
    config.productVersion = "1.0";
    config.guid = platform->generateUuid();
    config.os = "Linux";
    config.supportedProtocols = {Version(1, 0)};
    mProtocol->configure(config);
    mProtocol->setEventListener(this);
}

UnifiedBaseUnit::~UnifiedBaseUnit()
{
    // The module pointers are null once their module has reported its destruction, so only live
    // modules are touched. Detaching the listeners first keeps the modules from calling back while
    // the protocol is taken down. The protocol is reset here, while the packet channels, the
    // providers and the side objects still exist.
    if (mResources)
        mResources->setEventListener(nullptr);
    if (mPointer)
        mPointer->setEventListener(nullptr);
    if (mCompositor)
        mCompositor->setEventListener(nullptr);
    mBox.reset();
    mOldBoxes.clear();
    if (mBaseModule)
        mBaseModule->setEventListener(nullptr);
    if (mModule)
        mModule->setEventListener(nullptr);
    mProtocol.reset();
}

void UnifiedBaseUnit::start()
{
    mProtocol->setChannel(mPacketChannel.get());
}

void UnifiedBaseUnit::channelOpenedEvent()
{
    mModule = mProtocol->getAuthenticationModule();
    if (mModule)
        mModule->setEventListener(this);
}

// Records the code, tells the peer if there is an authentication module, then closes the channel.
// An exception from telling the peer must not skip the close, hence the catch. Callers write
// "return fail(...)" to stop handling the request in the same statement.
void UnifiedBaseUnit::fail(ErrorCodes code)
{
    mFailureCodes.push_back(int(code));
    try {
        if (mModule)
            mModule->authenticationFailed(code);
    } catch (const Exception &) {
        // The channel closes below either way.
    }
    mProtocol->closeChannel();
}

void UnifiedBaseUnit::authenticationNegotiateRequestEvent(
    std::shared_ptr<IncomingAuthNegotiateRequest> request)
{
    const AuthenticationTypeList &offered = request->getParams();
    // The search walks the unit's own list, so its order of preference wins over the client's.
    // With {dca, null} supported and {null, dca} offered, the choice is dca.
    auto chosen = std::find_if(mSupported.begin(), mSupported.end(), [&offered](AuthenticationType type) {
        return std::find(offered.begin(), offered.end(), type) != offered.end();
    });
    if (chosen == mSupported.end())
        return fail(NO_COMMON_AUTHENTICATION_BOX_TYPE);
    // sendAuthenticationNegResponse() reads both the type and the request, so they are stored
    // before the box is given anything to answer.
    mChosen = *chosen;
    mNegotiation = request;
    if (mChosen == AUTHENTICATION_NULL)
        mBox.reset(new NullAuthenticationBox);
    else
        mBox.reset(new DeviceCertificateAuthenticationBox(mProvider.get()));
    mBox->setEventListener(this);
    mBox->receiveNegotiationRequest();
}

void UnifiedBaseUnit::sendAuthenticationNegResponse(AuthenticationMessage message)
{
    // An empty message means the box has no answer to give. The second test catches an answer with
    // no request waiting for it.
    if (message.empty() || !mNegotiation)
        return fail(UNDEFINED_AUTHENTICATION_ERROR);
    AuthNegotiateReplyParam reply;
    reply.boxType = mChosen;
    reply.serverChallenge = message["serverChallenge"];
    reply.messageAuth = message["messageAuth"];
    // Moving the request out leaves mNegotiation null before the reply goes, so one request gets
    // one reply; a second answer from the box would end in fail(). The perform and verify answers
    // work the same way.
    auto request = std::move(mNegotiation);
    request->sendReply(reply);
}

void UnifiedBaseUnit::authenticationPerformRequestEvent(std::shared_ptr<IncomingAuthPerformRequest> request)
{
    if (!mBox)
        return fail(UNDEFINED_AUTHENTICATION_ERROR);
    mPerform = request;
    // So far the client has only presented this certificate. It is kept apart from
    // mPeerCertificate until the verify step has been answered.
    mOfferedCertificate = request->getParams().clientCertificate;
    const AuthPerformRequestParam &params = request->getParams();
    mBox->receivePerformRequest(params.clientCertificate, params.clientChallenge, params.clientSignature,
                                params.messageAuth);
}

void UnifiedBaseUnit::verifyClientResponseSlot(bool ok)
{
    // The box's verdict on the perform request. When it is good, the box is asked for its answer,
    // which comes back through sendAuthenticationPerResponse().
    if (!ok)
        return fail(UNDEFINED_AUTHENTICATION_ERROR);
    mBox->sendPerformResponse();
}

void UnifiedBaseUnit::sendAuthenticationPerResponse(AuthenticationMessage message)
{
    if (message.empty() || !mPerform)
        return fail(UNDEFINED_AUTHENTICATION_ERROR);
    AuthPerformReplyParam reply;
    reply.serverCertificate = message["serverCertificate"];
    reply.serverSignature = message["serverSignature"];
    reply.messageAuth = message["messageAuth"];
    auto request = std::move(mPerform);
    request->sendReply(reply);
}

void UnifiedBaseUnit::authenticationVerifyRequestEvent(std::shared_ptr<IncomingAuthVerifyRequest> request)
{
    if (!mBox)
        return fail(UNDEFINED_AUTHENTICATION_ERROR);
    mVerify = request;
    mBox->receiveVerifyRequest(request->getParams().clientAuthVerify);
}

void UnifiedBaseUnit::verifyClientDoneSlot(bool ok)
{
    // The verdict on the last step; a good one leads through the box to
    // sendAuthenticationVerResponse(), where the client counts as authenticated.
    if (!ok)
        return fail(UNDEFINED_AUTHENTICATION_ERROR);
    mBox->sendVerifyResponse();
}

void UnifiedBaseUnit::sendAuthenticationVerResponse(std::string serverAuthVerify)
{
    if (serverAuthVerify.empty() || !mVerify)
        return fail(UNDEFINED_AUTHENTICATION_ERROR);
    auto request = std::move(mVerify);
    request->sendReply(AuthVerifyReplyParam{serverAuthVerify});
    mAuthenticated = true;
    // The null type leaves the certificate empty, and resumeSessionRequestEvent() refuses a unit
    // without one. Such a client can therefore connect but not resume.
    mPeerCertificate = mChosen == AUTHENTICATION_NULL ? std::string() : mOfferedCertificate;
}

void UnifiedBaseUnit::authenticationFailedEvent(const ReplyStatus &status)
{
    // A failure the peer reports goes into the same list as the unit's own. Unlike fail(), this
    // does not close the channel.
    mFailureCodes.push_back(int(status.errorCode));
}

void UnifiedBaseUnit::connectRequestEvent(std::shared_ptr<IncomingConnectRequest> request)
{
    ++mConnectRequests;
    request->accept();
}

void UnifiedBaseUnit::resumeSessionRequestEvent(std::shared_ptr<IncomingConnectRequest> request,
                                                PacketChannel *)
{
    // A session id alone would let anyone who learnt it take the session over: only the device
    // that opened the session, authenticated again, continues it.
    UnifiedBaseUnit *suspended = mFindSession ? mFindSession(request->getParams().sessionID) : nullptr;
    // The null test comes first because the later ones use the pointer. The test for an empty
    // certificate is needed too: two sessions authenticated with the null type both hold an empty
    // string, and the comparison alone would take them for the same device.
    if (!suspended || suspended == this || suspended->stateName() != "RESUME_SESSION" || !mAuthenticated ||
        mPeerCertificate.empty() || suspended->mPeerCertificate != mPeerCertificate) {
        ++mRefusedResumes;
        request->refuse(INVALID_PARAMETER_RECEIVED);
        return;
    }
    // From here the suspended unit carries the session on this unit's channel, and it answers with
    // the id of the request received here.
    suspended->adopt(*this, request->getId());
}

void UnifiedBaseUnit::adopt(UnifiedBaseUnit &other, const JsonRpcID &requestId)
{
    // Done while the other unit still owns its packet channel, which is moved away below.
    other.mProtocol->completeSession();
    if (other.mModule)
        other.mModule->setEventListener(nullptr);
    other.mModule = nullptr;
    // The earlier channel and provider are put aside rather than deleted, as this unit's own box
    // was made with that provider. The moves below leave the other unit without a provider or
    // packet channel, so its provider() must not be used afterwards.
    mOldChannels.push_back(std::move(mPacketChannel));
    mOldProviders.push_back(std::move(mProvider));
    mPacketChannel = std::move(other.mPacketChannel);
    mProvider = std::move(other.mProvider);
    // The other end's box answers to the provider that moves here.
    mOldBoxes.push_back(std::move(other.mBox));
    // A raw pointer that has to follow mPacketChannel, the owner of the recording channel. Without
    // this line channel() would go on showing the lost connection.
    mChannel = other.mChannel;
    ++mResumes;
    // Comes last, when channel, provider and box are all in place for the traffic that resuming
    // may bring.
    mProtocol->resumeSession(mPacketChannel.get(), requestId);
}

void UnifiedBaseUnit::mediaConnectRequestEvent(std::shared_ptr<IncomingConnectRequest> request,
                                               PacketChannel *)
{
    request->refuse(INVALID_STATE_OPERATION);
}

// Answers the compositor's requests and notes them in the unit. Each module has a listener object
// of its own, so that moduleDestroyedEvent() clears the pointer of the module that went and no
// other.
class UnifiedBaseUnit::CompositorSide : public CompositorModuleServer::CompositorModuleServerEventListener
{
public:
    explicit CompositorSide(UnifiedBaseUnit &unit) : mUnit(unit) {}

    void shareSourceRequestEvent(std::shared_ptr<CompositorModuleServer::ShareSourceRequest> request) override
    {
        // Noted before the refusal is looked at, so a refused share shows up among the events as
        // well.
        mUnit.mCompositorEvents.push_back("share " + request->getParams().sourceID);
        if (mUnit.mShareRefusal != 0)
            return request->sendError(ErrorCodes(mUnit.mShareRefusal));
        ShareSourceReply reply;
        // The count rises only for shares that are granted: one granted, one refused and one
        // granted give "shared-1" and "shared-2".
        reply.sharedSourceID = "shared-" + std::to_string(++mShared);
        request->sendReply(reply);
    }
    void unshareSourceRequestEvent(
        std::shared_ptr<CompositorModuleServer::IncomingCompositorRequest<UnshareSourceParams>> request)
        override
    {
        mUnit.mCompositorEvents.push_back("unshare " + request->getParams().sharedSourceID);
        request->sendOk();
    }
    void setupSourceRequestEvent(std::shared_ptr<CompositorModuleServer::SetupSourceRequest> request) override
    {
        const SetupSourceParams &params = request->getParams();
        // The two ids are joined without a space, so a test has to expect "setup shared-1a" for
        // the shared id "shared-1" and the source id "a", followed by the encryption type and a
        // size such as 1920x1080.
        mUnit.mCompositorEvents.push_back("setup " + params.sharedSourceID + params.sourceID + " " +
                                          encryptionTypeToString(params.encryptionType) + " " +
                                          std::to_string(params.width) + "x" + std::to_string(params.height));
        mUnit.mLastSetup = params;
        SetupSourceReply reply;
        reply.width = params.width;
        reply.height = params.height;
        reply.horPadding = params.horPadding;
        reply.verPadding = params.verPadding;
        // The width alone decides. The default of {-1, 0, 0, 0} echoes the request, while {1280,
        // 720, 0, 8} replaces all four values, the zero padding included.
        if (mUnit.mSetupReply[0] >= 0) {
            reply.width = mUnit.mSetupReply[0];
            reply.height = mUnit.mSetupReply[1];
            reply.horPadding = mUnit.mSetupReply[2];
            reply.verPadding = mUnit.mSetupReply[3];
        }
        request->sendReply(reply);
    }
    void requestSetupSourceReplyEvent(const ReplyStatus &status, int) override
    {
        mUnit.mCompositorEvents.push_back("requestSetupSourceReply " + std::to_string(status.status));
    }
    void senderNotificationEvent(const std::list<SenderSourceParams> &sources) override
    {
        mUnit.mCompositorEvents.push_back("sources");
        mUnit.mSenderSources = sources;
    }
    void replaceSourceRequestEvent(
        std::shared_ptr<CompositorModuleServer::IncomingCompositorRequest<ReplaceSourceParams>> request)
        override
    {
        request->sendError(SHARING_NOT_ALLOWED);
    }
    void requestSourceReplyEvent(const ReplyStatus &, int) override {}
    void showResourceRequestEvent(
        std::shared_ptr<CompositorModuleServer::IncomingCompositorRequest<ShowResourceParams>> request)
        override
    {
        request->sendOk();
    }
    void moduleDestroyedEvent() override { mUnit.mCompositor = nullptr; }

private:
    UnifiedBaseUnit &mUnit;
    int mShared = 0;
};

void UnifiedBaseUnit::attachCompositor(CompositorModuleServer *compositor)
{
    // Made once and kept, so the numbering of shared ids goes on if the compositor is created
    // again.
    if (!mCompositorSide)
        mCompositorSide.reset(new CompositorSide(*this));
    mCompositor = compositor;
    mCompositor->setEventListener(mCompositorSide.get());
    // An empty list of source types stands for parameters that were not set, and then nothing is
    // announced. setReceiverParams() has no effect on a compositor already attached.
    if (!mReceiverParams.sourceTypes.empty())
        mCompositor->sendReceiverNotification(mReceiverParams);
}

class UnifiedBaseUnit::PointerSide : public PointerModuleServer::PointerModuleServerEventListener
{
public:
    explicit PointerSide(UnifiedBaseUnit &unit) : mUnit(unit) {}

    void pointerCoordinatesEvent(const PointerCoordinatesParams &c) override
    {
        mUnit.mPointerEvents.push_back("coordinates " + std::to_string(c.x) + "," + std::to_string(c.y) +
                                       "," + (c.visible ? "1" : "0"));
    }
    void pointerDescriptionEvent(const PointerInfoParams &info) override
    {
        // The sizes are noted as announced, even for a component whose bytes are missing.
        mUnit.mPointerEvents.push_back(
            "description " + std::to_string(info.handle) + " " + std::to_string(info.sizeColorComponent) +
            "/" + std::to_string(info.sizeANDComponent) + "/" + std::to_string(info.sizeXORComponent));
        // Skips a component without data, since appending from a null pointer is not allowed.
        // Sizes of 16, 4 and 0 with the first two present add 20 bytes to the cursor record.
        const auto append = [this](const char *bytes, uint32_t size) {
            if (bytes)
                mUnit.mCursorBytes.append(bytes, size);
        };
        append(info.colorComponent, info.sizeColorComponent);
        append(info.andComponent, info.sizeANDComponent);
        append(info.xorComponent, info.sizeXORComponent);
    }
    void startPointerRequestEvent(std::shared_ptr<PointerModuleServer::IncomingStartPointer> request) override
    {
        mUnit.mPointerEvents.push_back("start " + pointerTargetTypeToString(request->getParams().targetType) +
                                       " " + request->getParams().targetID);
        // The count runs on when the prefix is changed: after "pointer-1", a prefix of "p" gives
        // "p2".
        request->sendReply(mUnit.mPointerIdPrefix + std::to_string(++mStarted));
    }
    void stopPointerRequestEvent(std::shared_ptr<PointerModuleServer::IncomingStopPointer>) override {}
    void moduleDestroyedEvent() override { mUnit.mPointer = nullptr; }

private:
    UnifiedBaseUnit &mUnit;
    int mStarted = 0;
};

void UnifiedBaseUnit::attachPointer(PointerModuleServer *pointer)
{
    if (!mPointerSide)
        mPointerSide.reset(new PointerSide(*this));
    mPointer = pointer;
    mPointer->setEventListener(mPointerSide.get());
}

class UnifiedBaseUnit::ResourceSide : public ResourceModuleServer::ResourceModuleServerEventListener
{
public:
    explicit ResourceSide(UnifiedBaseUnit &unit) : mUnit(unit) {}

    // The out parameters stay as the caller set them; the unit only notes the announced size.
    void addResourceRequestEvent(Resource *resource, uint32_t totalSize, bool *, bool *, ErrorCodes *,
                                 std::string *) override
    {
        mUnit.mResourceEvents.push_back("add " + resource->resourceID + " " + std::to_string(totalSize));
    }
    void segmentReceivedEvent(Resource *, uint32_t, uint32_t, uint32_t, const char *, uint32_t,
                              uint32_t) override
    {
    }
    void resourceReceivedEvent(Resource *resource, const char *data, uint32_t totalSize) override
    {
        mUnit.mResourceEvents.push_back("received " + resource->resourceID);
        // Copied with its explicit size, so zero bytes inside the data are kept. A resource
        // received again under the same id replaces the earlier data.
        mUnit.mReceivedResources[resource->resourceID] = std::string(data, totalSize);
    }
    void removeAllResourcesRequestEvent(
        std::shared_ptr<ResourceModuleServer::RemoveAllResourcesRequest> request) override
    {
        mUnit.mResourceEvents.push_back("removeAll");
        request->sendReply();
    }
    void
    removeResourceRequestEvent(std::shared_ptr<ResourceModuleServer::RemoveResourceRequest> request) override
    {
        mUnit.mResourceEvents.push_back("remove " + request->getResourceID());
        // The request is answered before the removal is announced, so the client gets the reply
        // first. The data stays in mReceivedResources, which is a record of what arrived and not
        // of what is still held.
        request->sendReply();
        ResourceRemovedParams removed;
        removed.resourcesID.insert(request->getResourceID());
        mUnit.mResources->resourceRemovedNotification(removed);
    }
    void resourceAdditionAbortedEvent(const ResourceRemovedParams &params) override
    {
        // Notes only the first id of the set, which must not be empty.
        mUnit.mResourceEvents.push_back("aborted " + *params.resourcesID.begin());
    }
    void moduleDestroyedEvent() override { mUnit.mResources = nullptr; }

private:
    UnifiedBaseUnit &mUnit;
};

void UnifiedBaseUnit::attachResources(ResourceModuleServer *resources)
{
    if (!mResourceSide)
        mResourceSide.reset(new ResourceSide(*this));
    mResources = resources;
    mResources->setEventListener(mResourceSide.get());
    // A segment size of 0 means that no limits were given, and nothing is announced. Otherwise the
    // limits are set before the notification that tells the client about them.
    if (mResourceLimits.maxSizeSegment != 0) {
        mResources->setResourcesParams(mResourceLimits);
        mResources->sendResourcesNotification();
    }
}

class UnifiedBaseUnit::BaseSide : public BaseModule::BaseModuleEventListener
{
public:
    explicit BaseSide(UnifiedBaseUnit &unit) : mUnit(unit) {}

    void showMessageRequestEvent(std::shared_ptr<BaseModule::IncomingShowMessage>) override {}
    void showMessageReplyEvent(ReplyStatus, int) override {}
    void capsNotificationEvent(const Capabilities &capabilities) override
    {
        mUnit.mBaseEvents.push_back("caps");
        mUnit.mPeerCapabilities = capabilities;
    }
    void setupModulesRequestEvent(std::shared_ptr<BaseModule::IncomingSetupModules> request) override
    {
        mUnit.mBaseEvents.push_back("setupRequest");
        // Accepted before the loop, so the client has its answer ahead of any product
        // notification.
        request->sendOk();
        for (const ExtensionModuleSetup &extension : request->getSetup().extensionModules) {
            // A null value is the default and means the test wants no notification. The name has
            // to match exactly; other extensions are accepted without one.
            if (extension.name != "lumicaster" || mUnit.mProductNotification.isNull())
                continue;
            JsonRpcMessage notification;
            notification.setType(JSONRPC_NOTIFICATION);
            notification.setMethod("lumicaster.baseUnitNotification");
            notification.setParams(mUnit.mProductNotification);
            mUnit.mProtocol->sendResponseMessage(notification);
        }
    }
    void setupModulesReplyEvent(ReplyStatus, int) override {}
    void modulesCreatedEvent(std::list<CreatedModule> modules, RoleType) override
    {
        mUnit.mBaseEvents.push_back("created");
        for (const CreatedModule &created : modules) {
            // The casts are unchecked and rely on the type given with each module, and on this
            // end's protocol being made with false, for the server half.
            if (created.type == ModuleType::Compositor)
                mUnit.attachCompositor(static_cast<CompositorModuleServer *>(created.module));
            if (created.type == ModuleType::Pointer)
                mUnit.attachPointer(static_cast<PointerModuleServer *>(created.module));
            if (created.type == ModuleType::Resource)
                mUnit.attachResources(static_cast<ResourceModuleServer *>(created.module));
        }
    }
    void closedModulesEvent(const ClosedModules &, bool failed) override
    {
        mUnit.mBaseEvents.push_back(failed ? "closedFailed" : "closed");
    }
    void moduleDestroyedEvent() override { mUnit.mBaseModule = nullptr; }

private:
    UnifiedBaseUnit &mUnit;
};

void UnifiedBaseUnit::baseModuleAddedEvent(BaseModule *baseModule)
{
    // The listener object is shared by every base module this unit gets, so the events stay in one
    // list.
    if (!mBaseSide)
        mBaseSide.reset(new BaseSide(*this));
    mBaseModule = baseModule;
    // The listener is in place before the capabilities are set, so that no event this may cause is
    // lost. Capabilities given to setCapabilities() after this point do not reach the module.
    mBaseModule->setEventListener(mBaseSide.get());
    mBaseModule->setCapability(mCapabilities);
}
