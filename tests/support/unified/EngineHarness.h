/*
 * Drives a client protocol engine in a test without a network or a real clock. EngineHarness wires
 * the engine to a fake platform, a channel that stores outgoing text, and a listener that counts
 * or copies events. open(), authenticate() and connect() then feed ready-made replies through the
 * channel, each handled on the caller's stack. Those replies carry the fixed ids 1, 2 and 3, so
 * the steps must run in that order on a fresh harness. Tests judge the outcome from the channel's
 * sent messages, the listener's records and the engine's state name.
 */
#pragma once

#include "AuthenticationModule.h"
#include "ClientAuthenticator.h"
#include "FakePlatform.h"
#include "JsonRpcMessage.h"
#include "Module.h"
#include "PacketChannel.h"
#include "Protocol.h"

#include <json/reader.h>

#include <memory>
#include <string>
#include <vector>

// A packet channel that keeps what the engine sends and lets the test hand it packets.
class CapturingPacketChannel : public unifiedprotocol::PacketChannel
{
public:
    // The platform is only passed on to the base class; the channel starts with nothing sent.
    explicit CapturingPacketChannel(unifiedprotocol::Platform *platform) : PacketChannel(platform) {}

    // Reports the connection before returning, so the engine has reacted by the time open() ends.
    // Without a listener it does nothing.
    void open() override
    {
        if (mListener)
            mListener->connectedEvent();
    }
    // Only counts the call and reports no event back; a test that wants the engine to hear of a
    // lost connection calls lose().
    void disconnect() override { ++disconnectCalls; }
    bool isClient() override { return true; }
    int64_t sendPacket(const unifiedprotocol::Packet &packet) override
    {
        // Building a string from a null pointer is undefined, so a packet without text is stored
        // as an empty string. Each call thus adds one entry, and binary data shows up only in the
        // returned size.
        sent.emplace_back(packet.text ? std::string(packet.text, packet.textLength) : std::string());
        // A packet with 20 bytes of text and no binary part gives 16 + 20 + 0 = 36.
        return 16 + packet.textLength + packet.binaryLength;
    }

    // Hands the engine one packet with the text.
    void receive(const std::string &text)
    {
        // The packet points into this local copy, so its text is valid only until receive()
        // returns.
        std::vector<char> bytes(text.begin(), text.end());
        unifiedprotocol::Packet packet;
        // Empty text goes in as a null pointer with length 0, the same form that sendPacket()
        // accepts.
        packet.text = bytes.empty() ? nullptr : bytes.data();
        packet.textLength = uint32_t(bytes.size());
        if (mListener)
            mListener->packetReceived(&packet);
    }
    // Plays a connection that breaks by itself: the listener hears "lost" while disconnectCalls
    // stays unchanged.
    void lose()
    {
        if (mListener)
            mListener->disconnectedEvent("lost");
    }

    // The last sent message, parsed (a keep-alive gives a null value).
    Json::Value last() const { return parse(sent.empty() ? std::string() : sent.back()); }
    // The outcome of the parse is not reported. Empty text leaves root null, which is why last()
    // gives a null value when nothing was sent.
    static Json::Value parse(const std::string &text)
    {
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        reader->parse(text.data(), text.data() + text.size(), &root, &errors);
        return root;
    }

    // One entry per sendPacket() call, oldest first, so comparing the size before and after a step
    // shows whether the engine sent something.
    std::vector<std::string> sent;
    int disconnectCalls = 0;
};

// Records the engine's listener events.
struct RecordingListener : unifiedprotocol::ProtocolEventListener
{
    void channelOpenedEvent() override { ++opened; }
    void channelClosedEvent() override { ++closed; }
    // Events with an empty body leave no trace, so a test cannot tell from this listener whether
    // they fired.
    void connectRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest>) override {}
    void resumeSessionRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest>,
                                   unifiedprotocol::PacketChannel *) override
    {
    }
    void resumeSessionStartedEvent(unifiedprotocol::PacketChannel *) override {}
    void resumeSessionClosedEvent() override {}
    void connectReplyEvent(const unifiedprotocol::ConnectReplyParams &reply, int) override
    {
        // Stored as a copy, so the test can inspect the reply after the event has returned.
        replies.push_back(reply);
    }
    void baseModuleAddedEvent(unifiedprotocol::BaseModule *) override { ++baseModules; }
    void disconnectEvent() override { ++disconnects; }
    void mediaConnectRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest>,
                                  unifiedprotocol::PacketChannel *) override
    {
    }
    void mediaConnectReplyEvent(const unifiedprotocol::ConnectParams &,
                                unifiedprotocol::PacketChannel *) override
    {
    }

    int opened = 0;
    int closed = 0;
    int baseModules = 0;
    int disconnects = 0;
    std::vector<unifiedprotocol::ConnectReplyParams> replies;
};

// A module that records what reaches it and can be told to throw.
class RecordingModule : public unifiedprotocol::ExtensionModule
{
public:
    RecordingModule(unifiedprotocol::Platform *platform, unifiedprotocol::Protocol *protocol)
        : ExtensionModule(platform, protocol, unifiedprotocol::Version(1, 0))
    {
    }
    void handleResponse(const std::string &method, const unifiedprotocol::JsonRpcMessage &reply, int) override
    {
        responses.push_back({method, reply});
    }
    void handleMessage(const unifiedprotocol::JsonRpcMessage &message, const char *, uint32_t) override
    {
        // Throws before storing, so a message refused this way is missing from messages. The flag
        // stays set until the test clears it.
        if (throwJson)
            throw Json::LogicError("wrong type");
        messages.push_back(message);
    }
    // Forwards to the longer overload, so both ways in record alike and obey throwJson.
    void handleMessage(const unifiedprotocol::JsonRpcMessage &message) override
    {
        handleMessage(message, nullptr, 0);
    }

    std::vector<std::pair<std::string, unifiedprotocol::JsonRpcMessage>> responses;
    std::vector<unifiedprotocol::JsonRpcMessage> messages;
    bool throwJson = false;
};

// A client engine on a capturing channel, with the test authentication handler offering "null".
struct EngineHarness
{
    EngineHarness() : channel(&platform), protocol(&platform, true), authenticator(&protocol, nullptr)
    {
        unifiedprotocol::ConnectConfig config;
        config.vendor = "Test";
        // The reply in connect() lists this same version, "1.0".
        config.supportedProtocols = {unifiedprotocol::Version(1, 0)};
        protocol.configure(config);
        protocol.setEventListener(&listener);
    }

    std::string state() const { return protocol.getStateName(); }

    // IDLE to CHANNEL_ESTABLISHED.
    void open() { protocol.setChannel(&channel); }

    // CHANNEL_ESTABLISHED through the null authentication to AUTHENTICATION_VERIFIED (ids 1 and 2).
    void authenticate()
    {
        // Nothing is sent by hand between the two replies: the request with id 2 has to come from
        // the handler's reaction to the first reply.
        authenticator.start({unifiedprotocol::AUTHENTICATION_NULL});
        channel.receive(R"({"jsonrpc":"2.0","id":1,"result":{"boxType":"null"}})");
        channel.receive(R"({"jsonrpc":"2.0","id":2,"result":{"type":"DONE"}})");
    }

    // The connect request (id 3) and its reply to CONNECTED.
    void connect()
    {
        // The reply names id 3, so it fits only when exactly two requests went out before this
        // one.
        protocol.connect(false, 0);
        channel.receive(
            R"({"jsonrpc":"2.0","id":3,"result":{"sessionID":"s1","supportedProtocols":["1.0"]}})");
    }

    void toConnected()
    {
        open();
        authenticate();
        connect();
    }

    // Members are built in this order: platform comes first because channel and protocol take its
    // address, and authenticator last because it takes that of protocol.
    FakePlatform platform;
    CapturingPacketChannel channel;
    unifiedprotocol::Protocol protocol;
    RecordingListener listener;
    ClientAuthenticator authenticator;
};
