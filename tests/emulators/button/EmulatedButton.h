#pragma once

// The emulated Button as a whole device: its HID link (ButtonLink over a ReportPipe), its control
// protocol on channel 1, the network connections it opens for the client on other channels
// (tunnelled to real TCP and UDP sockets), and the time-sync responder on a shifted clock.
//
// Control message: type (1 byte) | body length (4 bytes, big-endian) | body. The client first
// announces itself on channel 1 with a 2-byte length and a name; the control stream follows.
// Requests served: 8, 39, 44 (network on/off), 12 (configuration list), 15 (parameter, answered
// as type 14), 26/28/29 (manufacturer data), 21 (LED), 32 (time sync), and with a device identity
// 46, 47, 51 and 53 (signature, certificate in chunks, keyed code, session verification key). Any
// request type can be scripted to be refused (answer 13).
// With a secure face, everything after the announcement travels in secure frames both ways: the
// Button answers the authentication request and sends control messages only inside a session.

#include "ButtonDeviceCrypto.h"
#include "ButtonLink.h"
#include "ButtonSecureEndpoint.h"
#include "ReportPipe.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace buttonemu {

class EmulatedButton
{
public:
    struct Options
    {
        size_t fromClientLength = 4096;         // the client's output report length, report id included
        size_t toClientLength = 1024;           // the Button's input report length as the client reads it
        std::string baseUnitHost = "127.0.0.1"; // where 0.0.0.0 and request 8 lead
        uint16_t defaultPort = 0;               // the peer of request 8
        double clockShift = 0;                  // seconds the Button's clock runs ahead of steady_clock
        std::map<uint16_t, uint16_t> portMap;   // requested port -> port actually reached
        ButtonSecureFace *secureFace = nullptr; // the secure control channel's identity, when secure
        ButtonDeviceCrypto *deviceCrypto = nullptr; // answers 46, 47, 51 and 53 when set
    };
    struct Request
    {
        uint8_t type;
        std::string body;
    };

    EmulatedButton(ReportPipe &pipe, const Options &options);
    ~EmulatedButton();

    void setConfig(const std::string &key, const std::string &value);
    void setManufacturerInfo(uint8_t type, const std::string &text);
    // The value request 15 answers for the parameter; unknown parameters answer an empty value.
    void setParameter(const std::string &name, const std::string &value);
    void refuse(uint8_t requestType);
    void press(uint32_t time);
    void release(uint32_t time);
    // Bytes as they are, on the control channel.
    void sendRaw(const std::string &bytes);
    void sendMessage(uint8_t type, const std::string &body);

    std::vector<Request> requests();
    bool announced();
    std::string announcement();
    // The Button's clock in milliseconds now (wrapping).
    uint32_t buttonTimeMs();
    // CPU seconds the Button's own thread has used, so a benchmark can leave the device out of the
    // computer's figures.
    double cpuSeconds();
    static double localSeconds();

    // What the secure end received: frame types, bytes outside any frame, peer error texts.
    std::vector<int> secureFramesSeen();
    std::string secureClearBytes();
    std::vector<std::string> secureErrorTexts();

    ButtonLink &link() { return mLink; }

private:
    struct Tunnel
    {
        int fd = -1;
        bool datagram = false;
        std::string toPeer;
        std::string toClient;
    };
    void run();
    void pumpReports();
    void serveControl();
    void handle(uint8_t type, const std::string &body);
    // Requests 46, 47, 51 and 53; false for any other type or without a device identity.
    bool handleDeviceCrypto(uint8_t type, const std::string &body);
    void openNetwork(uint8_t channel, bool open, uint32_t ip, uint16_t port, bool datagram);
    void serveTunnels();
    void closeTunnel(uint8_t channel);
    void onLinkReset();
    double buttonSeconds() const { return localSeconds() + mOptions.clockShift; }

    ReportPipe &mPipe;
    Options mOptions;
    ButtonLink mLink;
    std::mutex mMutex;
    std::map<std::string, std::string> mConfig;
    std::map<uint8_t, std::string> mManufacturer;
    std::map<std::string, std::string> mParameters;
    std::vector<uint8_t> mRefused;
    std::vector<Request> mRequests;
    std::string mControlIn;
    bool mAnnounced = false;
    std::string mAnnouncement;
    std::map<uint8_t, Tunnel> mTunnels;
    uint64_t mResetsSeen = 0;
    double mReference = 0;
    std::mutex mSecureMutex; // taken after mMutex, never before
    std::unique_ptr<ButtonSecureEndpoint> mSecure;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

} // namespace buttonemu
