/*
 * Plays the client's end of a session from channel to connect. start() gives the packet channel to
 * the protocol, channelOpenedEvent() starts the authentication, and the verified callback
 * connects. When a session is lost, attach() builds a new set of channel, provider and
 * authenticator around the same protocol, which then resumes on it.
 */
#include "TestClient.h"

#include "DefaultPacketChannel.h"
#include "Exception.h"
#include "FakeButtonProvider.h"
#include "RecordingChannel.h"

using namespace unifiedprotocol;

TestClient::TestClient(Platform *platform, Channel *channel, const ButtonIdentity &identity)
    : mPlatform(platform), mIdentity(identity), mProtocol(new Protocol(platform, true))
{
    ConnectConfig config;
    config.vendor = "Test";
    config.productRange = "Presenter";
    config.productName = "Lumicaster";
    config.productVersion = "1.0";
    config.guid = platform->generateUuid();
    config.os = platform->getOsName();
    config.userName = "tester";
    config.supportedProtocols = {Version(1, 0)};
    mProtocol->configure(config);
    mProtocol->setEventListener(this);
    attach(channel);
}

void TestClient::attach(Channel *channel)
{
    // False only on the constructor's call. Later the earlier set is moved aside, and its
    // authenticator retired, before the pointers are filled again.
    if (mPacketChannel) {
        mOldChannels.push_back(std::move(mPacketChannel));
        mOldProviders.push_back(std::move(mProvider));
        mAuthenticator->retire();
        mOldAuthenticators.push_back(std::move(mAuthenticator));
    }
    mChannel = new RecordingChannel(channel);
    mPacketChannel.reset(new DefaultPacketChannel(mPlatform, mChannel));
    mProvider.reset(new FakeButtonProvider(mIdentity, mChannel));
    mAuthenticator.reset(new ClientAuthenticator(mProtocol.get(), mProvider.get()));
    mAuthenticator->setOnVerified([this] {
        if (!mConnectWhenVerified)
            return;
        try {
            mProtocol->connect(false, 7);
        } catch (const Exception &) {
            // The refusal is the test's to see in the state; the event loop must go on.
        }
    });
}

TestClient::~TestClient()
{
    // The base module's listener may belong to the test, so it is detached before the protocol
    // goes. The authenticators were made with a raw pointer to the protocol and go before it; the
    // packet channels are members and outlast it.
    if (BaseModule *base = mProtocol->getBaseModule())
        base->setEventListener(nullptr);
    mAuthenticator.reset();
    mOldAuthenticators.clear();
    mProtocol.reset();
}

void TestClient::resumeSessionStartedEvent(PacketChannel *)
{
    ++mResumeStarts;
    // Without a reconnect function the loss is only counted.
    if (!mReconnect)
        return;
    // The lost channel may still be on the stack that reported it: it is kept, not deleted.
    attach(mReconnect());
    try {
        mProtocol->resumeSession(mPacketChannel.get(), JsonRpcID());
    } catch (const Exception &) {
        // The state tells the test what happened.
    }
}

void TestClient::start()
{
    mProtocol->setChannel(mPacketChannel.get());
}

void TestClient::channelOpenedEvent()
{
    mAuthenticator->start(mOffered);
}

void TestClient::baseModuleAddedEvent(BaseModule *baseModule)
{
    ++mBaseModuleEvents;
    if (!mBaseListener)
        return;
    baseModule->setEventListener(mBaseListener);
    baseModule->setCapability(mCapabilities);
}
