#include "EmulatedButton.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace buttonemu {

namespace {

std::string frame(uint8_t type, const std::string &body)
{
    std::string out(5, '\0');
    out[0] = char(type);
    const uint32_t n = uint32_t(body.size());
    out[1] = char(n >> 24);
    out[2] = char(n >> 16);
    out[3] = char(n >> 8);
    out[4] = char(n);
    return out + body;
}

uint32_t read32be(const std::string &s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}

std::string be32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

void putLe32(std::string &s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char(v >> (8 * i));
}

void putStamp(std::string &s, size_t at, double seconds)
{
    if (seconds < 0)
        seconds = 0;
    const double whole = std::floor(seconds);
    putLe32(s, at, uint32_t(int64_t(whole)));
    putLe32(s, at + 4, uint32_t(int64_t((seconds - whole) * 1e9)));
}

} // namespace

double EmulatedButton::localSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

EmulatedButton::EmulatedButton(ReportPipe &pipe, const Options &options)
    : mPipe(pipe), mOptions(options), mLink(options.fromClientLength, options.toClientLength)
{
    if (options.secureFace)
        mSecure = std::make_unique<ButtonSecureEndpoint>(*options.secureFace);
    mLink.openStream(1);
    mReference = buttonSeconds();
    mThread = std::thread([this] { run(); });
}

EmulatedButton::~EmulatedButton()
{
    mStop = true;
    mThread.join();
    for (auto &t : mTunnels)
        if (t.second.fd >= 0)
            ::close(t.second.fd);
}

void EmulatedButton::setConfig(const std::string &key, const std::string &value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mConfig[key] = value;
}

void EmulatedButton::setManufacturerInfo(uint8_t type, const std::string &text)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mManufacturer[type] = text;
}

void EmulatedButton::setParameter(const std::string &name, const std::string &value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mParameters[name] = value;
}

void EmulatedButton::refuse(uint8_t requestType)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRefused.push_back(requestType);
}

void EmulatedButton::press(uint32_t time)
{
    sendMessage(2, be32(time));
}

void EmulatedButton::release(uint32_t time)
{
    sendMessage(1, be32(time));
}

void EmulatedButton::sendRaw(const std::string &bytes)
{
    mLink.streamWrite(1, bytes);
}

void EmulatedButton::sendMessage(uint8_t type, const std::string &body)
{
    if (!mSecure) {
        sendRaw(frame(type, body));
        return;
    }
    // Encrypting and writing under one lock keeps the frames in counter order.
    std::lock_guard<std::mutex> lock(mSecureMutex);
    const std::string frames = mSecure->wrapForClient(frame(type, body));
    if (!frames.empty())
        sendRaw(frames);
}

std::vector<int> EmulatedButton::secureFramesSeen()
{
    std::lock_guard<std::mutex> lock(mSecureMutex);
    return mSecure ? mSecure->framesSeen() : std::vector<int>();
}

std::string EmulatedButton::secureClearBytes()
{
    std::lock_guard<std::mutex> lock(mSecureMutex);
    return mSecure ? mSecure->clearBytesSeen() : std::string();
}

std::vector<std::string> EmulatedButton::secureErrorTexts()
{
    std::lock_guard<std::mutex> lock(mSecureMutex);
    return mSecure ? mSecure->errorTextsSeen() : std::vector<std::string>();
}

std::vector<EmulatedButton::Request> EmulatedButton::requests()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

bool EmulatedButton::announced()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mAnnounced;
}

std::string EmulatedButton::announcement()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mAnnouncement;
}

double EmulatedButton::cpuSeconds()
{
    clockid_t clock;
    timespec used{};
    if (!mThread.joinable() || pthread_getcpuclockid(mThread.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &used) != 0)
        return 0;
    return double(used.tv_sec) + used.tv_nsec / 1e9;
}

uint32_t EmulatedButton::buttonTimeMs()
{
    return uint32_t(int64_t(buttonSeconds() * 1000.0));
}

void EmulatedButton::run()
{
    while (!mStop) {
        pumpReports();
        if (mLink.resetsSeen() != mResetsSeen) {
            mResetsSeen = mLink.resetsSeen();
            onLinkReset();
        }
        serveControl();
        serveTunnels();
    }
}

void EmulatedButton::pumpReports()
{
    Report in, out;
    for (int i = 0; i < 8 && mPipe.toButton.pop(in, std::chrono::milliseconds(i == 0 ? 1 : 0)); ++i)
        mLink.receiveReport(in);
    while (!mStop && mPipe.toClient.depth() < 8 && mLink.composeReport(out))
        mPipe.toClient.push(out);
}

void EmulatedButton::onLinkReset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mControlIn.clear();
    mAnnounced = false;
    mAnnouncement.clear();
    for (auto &t : mTunnels) {
        if (t.second.fd >= 0)
            ::close(t.second.fd);
        mLink.close(t.first);
    }
    mTunnels.clear();
}

void EmulatedButton::serveControl()
{
    std::string bytes = mLink.streamRead(1);
    std::vector<Request> batch;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mAnnounced) {
            mControlIn += bytes;
            if (mControlIn.size() < 2)
                return;
            const size_t n = size_t(uint8_t(mControlIn[0])) << 8 | uint8_t(mControlIn[1]);
            if (mControlIn.size() < 2 + n)
                return;
            mAnnouncement = mControlIn.substr(2, n);
            mAnnounced = true;
            bytes = mControlIn.substr(2 + n);
            mControlIn.clear();
        }
        if (mSecure && !bytes.empty()) {
            std::string plain;
            std::lock_guard<std::mutex> secureLock(mSecureMutex);
            std::string reply;
            mSecure->takeFromClient(bytes, plain, reply);
            // Before any payload frame of the session it starts.
            if (!reply.empty())
                sendRaw(reply);
            bytes = plain;
        }
        mControlIn += bytes;
        while (mControlIn.size() >= 5) {
            const uint32_t n = read32be(mControlIn, 1);
            if (mControlIn.size() < 5 + uint64_t(n))
                break;
            batch.push_back({uint8_t(mControlIn[0]), mControlIn.substr(5, n)});
            mControlIn.erase(0, 5 + size_t(n));
        }
        mRequests.insert(mRequests.end(), batch.begin(), batch.end());
    }
    for (const Request &r : batch)
        handle(r.type, r.body);
}

void EmulatedButton::handle(uint8_t type, const std::string &body)
{
    bool refused = false;
    std::map<std::string, std::string> config;
    std::string manufacturer;
    std::map<std::string, std::string> parameters;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (uint8_t t : mRefused)
            refused = refused || t == type;
        config = mConfig;
        manufacturer = mManufacturer.count(type) ? mManufacturer[type] : std::string();
        parameters = mParameters;
    }
    if (refused) {
        sendMessage(13, std::string(1, char(type)));
        return;
    }
    if (handleDeviceCrypto(type, body))
        return;
    switch (type) {
    case 8:
        if (body.size() >= 2)
            openNetwork(uint8_t(body[0]), body[1] != 0, 0, mOptions.defaultPort, false);
        break;
    case 39:
    case 44:
        if (body.size() >= 8) {
            const bool datagram = type == 44 && body.size() >= 10 && body[8] == 1;
            openNetwork(uint8_t(body[0]), body[1] != 0, read32be(body, 2),
                        uint16_t(uint8_t(body[6]) << 8 | uint8_t(body[7])), datagram);
        }
        break;
    case 12: {
        // Answers the values of the keys asked for, in the order asked.
        std::string entries;
        uint16_t count = 0;
        size_t at = 2;
        const size_t keys = body.size() >= 2 ? size_t(uint8_t(body[0])) << 8 | uint8_t(body[1]) : 0;
        for (size_t i = 0; i < keys && at + 2 <= body.size(); ++i) {
            const size_t n = size_t(uint8_t(body[at])) << 8 | uint8_t(body[at + 1]);
            const std::string key = body.substr(at + 2, n);
            at += 2 + n;
            const std::string value = config.count(key) ? config[key] : std::string();
            entries += std::string{char(key.size() >> 8), char(key.size())} + key;
            entries += std::string{char(value.size() >> 8), char(value.size())} + value;
            ++count;
        }
        sendMessage(12, std::string{char(1), char(count >> 8), char(count)} + entries);
        break;
    }
    case 15: {
        // Name and value in zero-padded fields of 64 and 128 bytes.
        const std::string name = body.substr(0, std::min<size_t>(64, body.find('\0')));
        const std::string value = parameters.count(name) ? parameters[name] : std::string();
        std::string answer(192, '\0');
        answer.replace(0, std::min<size_t>(64, name.size()), name, 0, 64);
        answer.replace(64, std::min<size_t>(128, value.size()), value, 0, 128);
        sendMessage(14, answer);
        break;
    }
    case 21:
        sendMessage(21, std::string(1, char(1)));
        break;
    case 26:
    case 28:
    case 29:
        sendMessage(type, manufacturer);
        break;
    case 32: {
        if (body.size() != 60)
            break;
        // Responder: receive and send times on the Button's clock, its reference and rate.
        std::string answer = body;
        const double now = buttonSeconds();
        putStamp(answer, 8, now);
        putStamp(answer, 16, buttonSeconds());
        putStamp(answer, 32, mReference);
        putLe32(answer, 40, uint32_t(int64_t(mReference * 1000.0)));
        putLe32(answer, 48, 1000);
        sendMessage(32, answer);
        break;
    }
    default:
        break;
    }
}

bool EmulatedButton::handleDeviceCrypto(uint8_t type, const std::string &body)
{
    ButtonDeviceCrypto *crypto = mOptions.deviceCrypto;
    if (!crypto)
        return false;
    // Each answer leads with its error flag: 0 for an answer, 1 when there is none.
    const auto answer = [this, type](const std::string &data) {
        sendMessage(type, std::string(1, char(data.empty() ? 1 : 0)) + data);
    };
    switch (type) {
    case 46:
        answer(crypto->signature(body));
        return true;
    case 47: {
        // The certificate comes in chunks: 0 restarts, 1 carries a piece, 3 completes.
        const std::string pem = crypto->certificatePem();
        sendMessage(47, std::string(1, char(0)));
        for (size_t at = 0; at < pem.size(); at += 200)
            sendMessage(47, std::string(1, char(1)) + pem.substr(at, 200));
        sendMessage(47, std::string(1, char(3)));
        return true;
    }
    case 51:
        answer(crypto->pairingCode(body));
        return true;
    case 53:
        answer(body.size() == 64 ? crypto->sessionVerificationKey(body) : std::string());
        return true;
    default:
        return false;
    }
}

void EmulatedButton::openNetwork(uint8_t channel, bool open, uint32_t ip, uint16_t port, bool datagram)
{
    if (!open) {
        closeTunnel(channel);
        return;
    }
    closeTunnel(channel);
    if (datagram)
        mLink.openDatagram(channel);
    else
        mLink.openStream(channel);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    const auto mapped = mOptions.portMap.find(port);
    peer.sin_port = htons(mapped == mOptions.portMap.end() ? port : mapped->second);
    if (ip == 0)
        inet_pton(AF_INET, mOptions.baseUnitHost.c_str(), &peer.sin_addr);
    else
        peer.sin_addr.s_addr = htonl(ip);
    const int fd = ::socket(AF_INET, datagram ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) != 0) {
        if (fd >= 0)
            ::close(fd);
        sendMessage(9, std::string{char(channel), char(0)});
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Tunnel &t = mTunnels[channel];
        t.fd = fd;
        t.datagram = datagram;
    }
    sendMessage(9, std::string{char(channel), char(1)});
}

void EmulatedButton::closeTunnel(uint8_t channel)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mTunnels.find(channel);
    if (it == mTunnels.end())
        return;
    if (it->second.fd >= 0)
        ::close(it->second.fd);
    mTunnels.erase(it);
}

void EmulatedButton::serveTunnels()
{
    std::vector<uint8_t> lost;
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto &entry : mTunnels) {
        const uint8_t channel = entry.first;
        Tunnel &t = entry.second;
        char buffer[65536];
        if (t.datagram) {
            std::string datagram;
            while (mLink.datagramReceive(channel, datagram))
                ::send(t.fd, datagram.data(), datagram.size(), 0);
            ssize_t n;
            while ((n = ::recv(t.fd, buffer, sizeof buffer, 0)) > 0)
                mLink.datagramSend(channel, std::string(buffer, size_t(n)));
            continue;
        }
        t.toPeer += mLink.streamRead(channel, 1 << 20);
        while (!t.toPeer.empty()) {
            const ssize_t n = ::send(t.fd, t.toPeer.data(), t.toPeer.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            t.toPeer.erase(0, size_t(n));
        }
        if (t.toClient.size() < (1 << 20)) {
            const ssize_t n = ::recv(t.fd, buffer, sizeof buffer, 0);
            if (n > 0)
                t.toClient.append(buffer, size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                lost.push_back(channel);
        }
        while (!t.toClient.empty()) {
            const size_t n = std::min<size_t>(t.toClient.size(), 65536);
            if (!mLink.streamWrite(channel, t.toClient.substr(0, n)))
                break;
            t.toClient.erase(0, n);
        }
    }
    for (uint8_t channel : lost) {
        ::close(mTunnels[channel].fd);
        mTunnels.erase(channel);
        sendMessage(9, std::string{char(channel), char(0)});
    }
}

} // namespace buttonemu
