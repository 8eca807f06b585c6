#pragma once

#include "AbstractAuthenticationBox.h"
#include "AuthenticationModule.h"
#include "BaseModule.h"
#include "ButtonIdentity.h"
#include "CompositorModuleServer.h"
#include "PointerModuleServer.h"
#include "Protocol.h"
#include "ResourceModuleServer.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FakeButtonProvider;
class RecordingChannel;

namespace unifiedprotocol {
class Channel;
class DefaultPacketChannel;
class Platform;
} // namespace unifiedprotocol

// The Base Unit's end of a unified session for tests, built on the library's server halves: it
// answers the authentication with the first box type it supports among those offered ("dca" through
// its own emulated secure store, or "null"), accepts the connect and answers the peer's disconnect.
// It records what happens so that a test can check it. On a false check it tells the peer 5003 and
// closes the channel. Runs on the thread of its platform.
class UnifiedBaseUnit : public unifiedprotocol::ProtocolEventListener,
                        public unifiedprotocol::AuthenticationModule::AuthenticationModuleEventListener,
                        public unifiedprotocol::AuthenticationBoxEventListener
{
public:
    // Takes ownership of the byte channel; identity is the Base Unit's (certificate, key, authority,
    // pairing key, session secret).
    UnifiedBaseUnit(unifiedprotocol::Platform *platform, unifiedprotocol::Channel *channel,
                    const ButtonIdentity &identity);
    ~UnifiedBaseUnit() override;

    // Box types it authenticates with, in its order of preference (default: dca).
    void setSupportedBoxTypes(const unifiedprotocol::AuthenticationTypeList &types) { mSupported = types; }
    // What its base module announces once the connect is accepted.
    void setCapabilities(const unifiedprotocol::Capabilities &capabilities) { mCapabilities = capabilities; }
    // Where a resume request looks for the suspended session it names (null: none).
    void setSessionFinder(std::function<UnifiedBaseUnit *(const std::string &sessionID)> finder)
    {
        mFindSession = std::move(finder);
    }
    // Sent once the compositor is set up.
    void setReceiverParams(const unifiedprotocol::ReceiverNotificationParams &params)
    {
        mReceiverParams = params;
    }
    // Refuses every share with the code (0: shares).
    void setShareRefusal(int code) { mShareRefusal = code; }
    // Answers every set-up with this geometry instead of the one asked for (width < 0: as asked).
    void setSetupReplyGeometry(int width, int height, int horPadding, int verPadding)
    {
        mSetupReply = {width, height, horPadding, verPadding};
    }
    // The last set-up request the compositor received.
    const unifiedprotocol::SetupSourceParams &lastSetup() const { return mLastSetup; }
    // Sent as "lumicaster.baseUnitNotification" once the "lumicaster" module is set up.
    void setProductNotification(const Json::Value &params) { mProductNotification = params; }
    // Attaches the channel and opens it.
    void start();

    unifiedprotocol::Protocol &protocol() { return *mProtocol; }
    RecordingChannel &channel() { return *mChannel; }
    FakeButtonProvider &provider() { return *mProvider; }
    std::string stateName() const { return mProtocol->getStateName(); }

    // What happened.
    bool authenticated() const { return mAuthenticated; }
    const std::vector<int> &failureCodes() const { return mFailureCodes; }
    int connectRequests() const { return mConnectRequests; }
    int resumes() const { return mResumes; }
    int refusedResumes() const { return mRefusedResumes; }
    // The certificate (Base64 PEM) the client authenticated with; empty before.
    const std::string &peerCertificate() const { return mPeerCertificate; }
    int disconnectEvents() const { return mDisconnectEvents; }
    int channelClosedEvents() const { return mChannelClosedEvents; }
    unifiedprotocol::AuthenticationType chosenBoxType() const { return mChosen; }
    // Base module events, in order ("caps", "setupRequest", "created", "closed", ...).
    const std::vector<std::string> &baseEvents() const { return mBaseEvents; }
    const unifiedprotocol::Capabilities &peerCapabilities() const { return mPeerCapabilities; }
    // The compositor's server half once the client set it up (null before), and what reached it.
    unifiedprotocol::CompositorModuleServer *compositor() const { return mCompositor; }
    const std::vector<std::string> &compositorEvents() const { return mCompositorEvents; }
    const std::list<unifiedprotocol::SenderSourceParams> &senderSources() const { return mSenderSources; }
    // The pointer's server half once set up, and what reached it ("start <target>", "coordinates
    // x,y,visible", "description handle sizes").
    unifiedprotocol::PointerModuleServer *pointer() const { return mPointer; }
    // Started pointers are named this prefix and a count from 1 ("pointer-1" by default).
    void setPointerIdPrefix(const std::string &prefix) { mPointerIdPrefix = prefix; }
    const std::vector<std::string> &pointerEvents() const { return mPointerEvents; }
    // The components of every cursor description received, back to back.
    const std::string &cursorBytes() const { return mCursorBytes; }
    // The resource's server half once set up; the limits it announces then; what it collected.
    unifiedprotocol::ResourceModuleServer *resources() const { return mResources; }
    void setResourceLimits(const unifiedprotocol::ResourcesNotificationParams &limits)
    {
        mResourceLimits = limits;
    }
    const std::map<std::string, std::string> &receivedResources() const { return mReceivedResources; }
    const std::vector<std::string> &resourceEvents() const { return mResourceEvents; }

    // ProtocolEventListener
    void channelOpenedEvent() override;
    void channelClosedEvent() override { ++mChannelClosedEvents; }
    void connectRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest> request) override;
    void resumeSessionRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest> request,
                                   unifiedprotocol::PacketChannel *) override;
    void resumeSessionStartedEvent(unifiedprotocol::PacketChannel *) override { ++mSuspensions; }
    void resumeSessionClosedEvent() override {}
    void connectReplyEvent(const unifiedprotocol::ConnectReplyParams &, int) override {}
    void baseModuleAddedEvent(unifiedprotocol::BaseModule *baseModule) override;
    void disconnectEvent() override { ++mDisconnectEvents; }
    void mediaConnectRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest> request,
                                  unifiedprotocol::PacketChannel *) override;
    void mediaConnectReplyEvent(const unifiedprotocol::ConnectParams &,
                                unifiedprotocol::PacketChannel *) override
    {
    }

    // AuthenticationModuleEventListener (server half)
    void authenticationNegotiateReplyEvent(const unifiedprotocol::AuthNegotiateReplyParam &, int) override {}
    void authenticationPerformReplyEvent(const unifiedprotocol::AuthPerformReplyParam &, int) override {}
    void authenticationVerifyReplyEvent(const unifiedprotocol::AuthVerifyReplyParam &, int) override {}
    void authenticationNegotiateRequestEvent(
        std::shared_ptr<unifiedprotocol::IncomingAuthNegotiateRequest> request) override;
    void authenticationPerformRequestEvent(
        std::shared_ptr<unifiedprotocol::IncomingAuthPerformRequest> request) override;
    void authenticationVerifyRequestEvent(
        std::shared_ptr<unifiedprotocol::IncomingAuthVerifyRequest> request) override;
    void authenticationFailedEvent(const unifiedprotocol::ReplyStatus &status) override;
    void moduleDestroyedEvent() override { mModule = nullptr; }

    // AuthenticationBoxEventListener (server half)
    void sendAuthenticationVerRequest(std::string) override {}
    void sendAuthenticationPerRequest(unifiedprotocol::AuthenticationMessage) override {}
    void sendAuthenticationNegResponse(unifiedprotocol::AuthenticationMessage message) override;
    void sendAuthenticationPerResponse(unifiedprotocol::AuthenticationMessage message) override;
    void sendAuthenticationVerResponse(std::string serverAuthVerify) override;
    void verifyServerChallengeSlot(bool) override {}
    void verifyServerResponseSlot(bool) override {}
    void verifyServerDoneSlot(bool) override {}
    void verifyClientResponseSlot(bool ok) override;
    void verifyClientDoneSlot(bool ok) override;

private:
    void fail(unifiedprotocol::ErrorCodes code);
    // Continues this suspended session on the channel of `other`, which authenticated the same
    // device and received the connect with the request id.
    void adopt(UnifiedBaseUnit &other, const unifiedprotocol::JsonRpcID &requestId);
    void attachCompositor(unifiedprotocol::CompositorModuleServer *compositor);
    void attachPointer(unifiedprotocol::PointerModuleServer *pointer);
    void attachResources(unifiedprotocol::ResourceModuleServer *resources);

    unifiedprotocol::Platform *mPlatform;
    RecordingChannel *mChannel; // owned by the packet channel
    std::unique_ptr<unifiedprotocol::DefaultPacketChannel> mPacketChannel;
    std::unique_ptr<FakeButtonProvider> mProvider;
    std::unique_ptr<unifiedprotocol::Protocol> mProtocol;
    unifiedprotocol::AuthenticationModule *mModule = nullptr;
    std::unique_ptr<unifiedprotocol::AbstractAuthenticationBox> mBox;
    unifiedprotocol::AuthenticationTypeList mSupported{unifiedprotocol::AUTHENTICATION_DCA};
    unifiedprotocol::AuthenticationType mChosen = unifiedprotocol::AUTHENTICATION_INVALID;
    std::shared_ptr<unifiedprotocol::IncomingAuthNegotiateRequest> mNegotiation;
    std::shared_ptr<unifiedprotocol::IncomingAuthPerformRequest> mPerform;
    std::shared_ptr<unifiedprotocol::IncomingAuthVerifyRequest> mVerify;
    bool mAuthenticated = false;
    std::vector<int> mFailureCodes;
    int mConnectRequests = 0;
    int mResumes = 0;
    int mRefusedResumes = 0;
    int mSuspensions = 0;
    std::string mPeerCertificate;
    std::string mOfferedCertificate;
    std::function<UnifiedBaseUnit *(const std::string &)> mFindSession;
    // Channels of earlier connections of this session, kept until the session goes.
    std::vector<std::unique_ptr<unifiedprotocol::DefaultPacketChannel>> mOldChannels;
    std::vector<std::unique_ptr<FakeButtonProvider>> mOldProviders;
    std::vector<std::unique_ptr<unifiedprotocol::AbstractAuthenticationBox>> mOldBoxes;
    unifiedprotocol::Capabilities mCapabilities;
    unifiedprotocol::Capabilities mPeerCapabilities;
    unifiedprotocol::BaseModule *mBaseModule = nullptr;
    // Hears the base module; accepts every set-up the client asks for.
    class BaseSide;
    std::unique_ptr<BaseSide> mBaseSide;
    // Hears the compositor's server half: shares every source, sets it up at the asked size and
    // unshares on request.
    class CompositorSide;
    std::unique_ptr<CompositorSide> mCompositorSide;
    unifiedprotocol::CompositorModuleServer *mCompositor = nullptr;
    class PointerSide;
    std::unique_ptr<PointerSide> mPointerSide;
    unifiedprotocol::PointerModuleServer *mPointer = nullptr;
    std::vector<std::string> mPointerEvents;
    std::string mPointerIdPrefix = "pointer-";
    std::string mCursorBytes;
    class ResourceSide;
    std::unique_ptr<ResourceSide> mResourceSide;
    unifiedprotocol::ResourceModuleServer *mResources = nullptr;
    unifiedprotocol::ResourcesNotificationParams mResourceLimits;
    std::map<std::string, std::string> mReceivedResources;
    std::vector<std::string> mResourceEvents;
    std::vector<std::string> mCompositorEvents;
    int mShareRefusal = 0;
    std::array<int, 4> mSetupReply{{-1, 0, 0, 0}};
    unifiedprotocol::SetupSourceParams mLastSetup;
    std::list<unifiedprotocol::SenderSourceParams> mSenderSources;
    unifiedprotocol::ReceiverNotificationParams mReceiverParams;
    Json::Value mProductNotification;
    std::vector<std::string> mBaseEvents;
    int mDisconnectEvents = 0;
    int mChannelClosedEvents = 0;
};
