#pragma once

#include "AuthenticationTypes.h"
#include "BaseModule.h"
#include "ButtonIdentity.h"
#include "ClientAuthenticator.h"
#include "Protocol.h"

#include <functional>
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

// The client application of a unified session for tests: a client engine over a recording channel,
// an emulated Button and the test authentication handler. Once the channel is up it offers its box
// types; once the peer is verified it connects. It records the listener events.
class TestClient : public unifiedprotocol::ProtocolEventListener
{
public:
    // Takes ownership of the byte channel.
    TestClient(unifiedprotocol::Platform *platform, unifiedprotocol::Channel *channel,
               const ButtonIdentity &identity);
    ~TestClient();

    void setOfferedBoxTypes(const unifiedprotocol::AuthenticationTypeList &types) { mOffered = types; }
    void setConnectWhenVerified(bool connect) { mConnectWhenVerified = connect; }
    // The listener and the capabilities its base module gets when it is made.
    void setBaseModuleListener(unifiedprotocol::BaseModule::BaseModuleEventListener *listener,
                               const unifiedprotocol::Capabilities &capabilities)
    {
        mBaseListener = listener;
        mCapabilities = capabilities;
    }
    // Makes the byte channel of a new connection when a lost session is to be resumed (none: the
    // session is not resumed).
    void setReconnect(std::function<unifiedprotocol::Channel *()> reconnect)
    {
        mReconnect = std::move(reconnect);
    }
    void start();

    unifiedprotocol::Protocol &protocol() { return *mProtocol; }
    RecordingChannel &channel() { return *mChannel; }
    FakeButtonProvider &provider() { return *mProvider; }
    ClientAuthenticator &authenticator() { return *mAuthenticator; }
    std::string stateName() const { return mProtocol->getStateName(); }

    int connectReplies() const { return int(mConnectReplies.size()); }
    const std::vector<unifiedprotocol::ConnectReplyParams> &connectReplyList() const
    {
        return mConnectReplies;
    }
    int channelClosedEvents() const { return mChannelClosedEvents; }
    int disconnectEvents() const { return mDisconnectEvents; }
    int baseModuleEvents() const { return mBaseModuleEvents; }
    int resumeStarts() const { return mResumeStarts; }

    void channelOpenedEvent() override;
    void channelClosedEvent() override { ++mChannelClosedEvents; }
    void connectRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest>) override {}
    void resumeSessionRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest>,
                                   unifiedprotocol::PacketChannel *) override
    {
    }
    void resumeSessionStartedEvent(unifiedprotocol::PacketChannel *) override;
    void resumeSessionClosedEvent() override {}
    void connectReplyEvent(const unifiedprotocol::ConnectReplyParams &reply, int) override
    {
        mConnectReplies.push_back(reply);
    }
    void baseModuleAddedEvent(unifiedprotocol::BaseModule *baseModule) override;
    void disconnectEvent() override { ++mDisconnectEvents; }
    void mediaConnectRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest>,
                                  unifiedprotocol::PacketChannel *) override
    {
    }
    void mediaConnectReplyEvent(const unifiedprotocol::ConnectParams &,
                                unifiedprotocol::PacketChannel *) override
    {
    }

private:
    void attach(unifiedprotocol::Channel *channel);

    unifiedprotocol::Platform *mPlatform;
    ButtonIdentity mIdentity;
    RecordingChannel *mChannel; // owned by the packet channel
    std::unique_ptr<unifiedprotocol::DefaultPacketChannel> mPacketChannel;
    std::unique_ptr<FakeButtonProvider> mProvider;
    std::unique_ptr<unifiedprotocol::Protocol> mProtocol;
    std::unique_ptr<ClientAuthenticator> mAuthenticator;
    unifiedprotocol::AuthenticationTypeList mOffered{unifiedprotocol::AUTHENTICATION_DCA};
    bool mConnectWhenVerified = true;
    std::vector<unifiedprotocol::ConnectReplyParams> mConnectReplies;
    int mChannelClosedEvents = 0;
    int mDisconnectEvents = 0;
    int mBaseModuleEvents = 0;
    int mResumeStarts = 0;
    std::function<unifiedprotocol::Channel *()> mReconnect;
    // What earlier connections used, kept until the client goes.
    std::vector<std::unique_ptr<unifiedprotocol::DefaultPacketChannel>> mOldChannels;
    std::vector<std::unique_ptr<FakeButtonProvider>> mOldProviders;
    std::vector<std::unique_ptr<ClientAuthenticator>> mOldAuthenticators;
    unifiedprotocol::BaseModule::BaseModuleEventListener *mBaseListener = nullptr;
    unifiedprotocol::Capabilities mCapabilities;
};
