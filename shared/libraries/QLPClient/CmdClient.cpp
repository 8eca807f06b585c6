#include "CmdClient.h"

#include "QLPWire.h"
#include "platform/NetworkAdapters.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#define CC_LOG(level, ...) VX_LOG(this, level, __VA_ARGS__)

namespace {

constexpr int kDefaultTimeout = 10;

// A text copied into a fixed, zero-padded field of at most `size` bytes.
void putText(std::string &body, size_t offset, const char *text, size_t size)
{
    if (!text)
        return;
    const size_t length = strnlen(text, size);
    body.replace(offset, length, text, length);
}

std::string zeros(size_t n)
{
    return std::string(n, '\0');
}

uint8_t *bytesOf(std::string &body)
{
    return reinterpret_cast<uint8_t *>(&body[0]);
}

// The length-prefixed path of the video requests: uint16 length in the receiver's order, then the path.
std::string lengthPrefixedPath(const std::string &path)
{
    const size_t length = std::min<size_t>(path.size(), 0xFFFF);
    std::string field(2, '\0');
    qlp::putU16LE(bytesOf(field), static_cast<uint16_t>(length));
    return field + path.substr(0, length);
}

} // namespace

CmdClient::CmdClient() : m_adapters(&platform::systemNetworkAdapters())
{
    SetCmdPrefix(qlp::kCommandPrefix, sizeof qlp::kCommandPrefix);
    SetCustCmdPrefix(qlp::kAlivePrefix);
    RegisterAnswerParsers();
    RegisterReceiverCommands();
}

CmdClient::~CmdClient()
{
    StopThreads();
    SignalPreBufDone();
    JoinPreBufWaiter();
}

int64_t CmdClient::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string CmdClient::BuiltInLoginCode()
{
    const char *setting = std::getenv("LUMICASTER_QLP_LOGIN_CODE");
    return setting && *setting ? std::string(setting) : std::string("3172");
}

std::string CmdClient::LoginCodeFor(const DevAnnounce &announce, const std::string &given)
{
    return announce.WantsBuiltInLoginCode() ? BuiltInLoginCode() : given;
}

// ---- connection life cycle

int CmdClient::OpenConnect(bool noDispatcher)
{
    CC_LOG(VX_LOG_OPERATION, "OpenConnect ...");
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    CloseConnect();
    if (ProtocolBase::OpenConnect(noDispatcher) == 0) {
        m_lastRecv = NowMs();
        StartGroupThread([this] { AliveThread(); });
        m_playState = 0;
    }
    return GetErrorCode();
}

int CmdClient::CloseConnect()
{
    CC_LOG(VX_LOG_OPERATION, "CloseConnect %d", m_playState.load());
    // Stopping first lets a request that waits under the command lock give up at once.
    StopRunning();
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    ProtocolBase::CloseConnect();
    m_playState = 0;
    return 0;
}

void CmdClient::OnDisconnected()
{
    CloseConnect();
    CC_LOG(VX_LOG_ERROR, "Command socket disconnected!");
}

// ---- requests

int CmdClient::Request(uint8_t request, uint8_t answer, const wchar_t *name, const std::string &body,
                       void *answerBuffer, int timeout)
{
    m_answerBuffer = answerBuffer;
    const int result = RequestCommand(request, answer, name, body, true, timeout);
    m_answerBuffer = nullptr;
    return result;
}

int CmdClient::ByteRequest(uint8_t request, uint8_t answer, const wchar_t *name, const std::string &body,
                           int timeout, const char *resultLine)
{
    uint8_t value = 0;
    const int result = Request(request, answer, name, body, &value, timeout);
    if (result < 0)
        return result;
    if (resultLine)
        CC_LOG(VX_LOG_OPERATION, resultLine, value);
    VX_SET_ERROR(this, value, L"", L"");
    return value;
}

int CmdClient::VersionRefused(const wchar_t *operation)
{
    VX_SET_ERROR(this, -6527005, operation, L"");
    return -6527005;
}

int CmdClient::GetDeviceCap(DeviceCapParam *cap)
{
    CC_LOG(VX_LOG_OPERATION, "GetDeviceCap");
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    std::unique_ptr<DeviceCapParam> local;
    if (!cap) {
        local.reset(new DeviceCapParam);
        cap = local.get();
    }
    const int result = Request(0x80, 0x81, L"GetDeviceCap", std::string(), cap, kDefaultTimeout);
    if (result == 0) {
        m_fbf = cap->fbf;
        m_fbf2 = cap->fbf2;
        m_fbf3 = cap->fbf3;
    }
    return result;
}

int CmdClient::GetDeviceStatus(uint8_t status[2])
{
    CC_LOG(VX_LOG_OPERATION, "GetDeviceStatus");
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    return Request(0x82, 0x83, L"GetDeviceStatus", std::string(), status, kDefaultTimeout);
}

int CmdClient::Login(const char *name, const char *code)
{
    CC_LOG(VX_LOG_OPERATION, "Login %s %s", name ? name : "", "xxxx");
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    std::string body = zeros(60);
    putText(body, 0, name, 48);
    putText(body, 52, code, 8);
    return ByteRequest(0x84, 0x85, L"Login", body, kDefaultTimeout, "Login RET 0x%02X");
}

int CmdClient::LoginEx(const char *name, const char *code, uint8_t os, uint8_t app, uint8_t poin, uint8_t sb)
{
    CC_LOG(VX_LOG_OPERATION, "LoginEx %s %s os:%d app:%d poin:%d sb:%d", name ? name : "", "xxxx", os, app,
           poin, sb);
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    std::string body = zeros(128);
    putText(body, 0, name, 48);
    putText(body, 52, code, 8);
    uint8_t *p = bytesOf(body);
    p[60] = os;
    p[61] = app;
    p[62] = poin;
    p[63] = sb;
    qlp::putU16BE(p + 64, 0x0100);
    return ByteRequest(0x92, 0x93, L"LoginEx", body, kDefaultTimeout, "LoginEx RET 0x%02X");
}

int CmdClient::StartPlayImage(uint8_t layout)
{
    CC_LOG(VX_LOG_OPERATION, "StartPlayImage 0x%02X", layout);
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    return StateMediaRequest(1, true, 0x86, 0x87, L"StartPlayImage", std::string(1, char(layout)),
                             kDefaultTimeout, "StartPlayImage RET 0x%02X");
}

int CmdClient::StartPlayAckImage(uint8_t layout)
{
    CC_LOG(VX_LOG_OPERATION, "StartPlayAckImage 0x%02X", layout);
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    return StateMediaRequest(1, true, 0x8C, 0x8D, L"StartPlayAckImage", std::string(1, char(layout)),
                             kDefaultTimeout, "StartPlayAckImage RET 0x%02X");
}

// A request that leaves the play state at newState while it runs. The old state comes back when
// the receiver refuses (0) or the request fails; after a missing answer only when restoreOnTimeout.
int CmdClient::StateMediaRequest(int newState, bool restoreOnTimeout, uint8_t request, uint8_t answer,
                                 const wchar_t *name, const std::string &body, int timeout,
                                 const char *resultLine)
{
    const int previous = m_playState.exchange(newState);
    const int result = ByteRequest(request, answer, name, body, timeout, resultLine);
    if (result == 0 || (result < 0 && (restoreOnTimeout || result != -6528101)))
        m_playState = previous;
    return result;
}

int CmdClient::StopPlayImage(uint8_t code, bool force)
{
    CC_LOG(VX_LOG_OPERATION, "StopPlayImage 0x%02X %d %d", code, int(force), m_playState.load());
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    const int state = m_playState;
    if (!force && state != 1 && state != 2) {
        VX_SET_ERROR(this, 1, L"", L"");
        return 1;
    }
    return StateMediaRequest(0, false, 0x88, 0x89, L"StopPlayImage", std::string(1, char(code)),
                             kDefaultTimeout);
}

int CmdClient::CheckNCC()
{
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    if (m_ignoreNCC) {
        CC_LOG(VX_LOG_OPERATION, "CheckNCC %d %d", 1, 1);
        VX_SET_ERROR(this, 1, L"", L"");
        return 1;
    }
    const int result = ByteRequest(0x8A, 0x8B, L"CheckNCC", std::string(), kDefaultTimeout);
    CC_LOG(VX_LOG_OPERATION, "CheckNCC %d %d", 0, result);
    return result;
}

void CmdClient::SetIgnoreNCC(bool ignore)
{
    CC_LOG(VX_LOG_OPERATION, "SetIgnoreNCC %d", int(ignore));
    m_ignoreNCC = ignore;
}

bool CmdClient::GetIgnoreNCC()
{
    return m_ignoreNCC;
}

int CmdClient::ConnectToDeviceThruIP(DevAnnounce *announce)
{
    CC_LOG(VX_LOG_OPERATION, "ConnectToDeviceThruIP");
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    DevAnnounce received;
    const int result =
        Request(0x90, 0x91, L"ConnectToDeviceThruIP", std::string(), received.bytes, kDefaultTimeout);
    if (result < 0)
        return result;
    received.FixUp();
    CC_LOG(VX_LOG_OPERATION, "DevAnnounce %s %hu %hu %hu %hu", received.Name().c_str(), received.Field(8),
           received.Field(10), received.Field(12), received.Field(14));
    m_version = received.Version();
    if (announce)
        *announce = received;
    return GetErrorCode();
}

int CmdClient::PausePlayImage(uint8_t code)
{
    CC_LOG(VX_LOG_OPERATION, "PausePlayImage 0x%02X", code);
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    return StateMediaRequest(2, true, 0x94, 0x95, L"PausePlayImage", std::string(1, char(code)),
                             kDefaultTimeout);
}

int CmdClient::ChangeValue(const uint8_t name[32], const uint8_t value[32], int timeout)
{
    CC_LOG(VX_LOG_OPERATION, "ChangeValue %s %s", qlp::hexText(name, 32).c_str(),
           qlp::hexText(value, 32).c_str());
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    std::string body(reinterpret_cast<const char *>(name), 32);
    body.append(reinterpret_cast<const char *>(value), 32);
    return ByteRequest(0x96, 0x97, L"ChangeValue", body, timeout);
}

int CmdClient::GetValue(const uint8_t name[32], uint8_t value[32], int timeout)
{
    CC_LOG(VX_LOG_OPERATION, "GetValue %s", qlp::hexText(name, 32).c_str());
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    return Request(0x98, 0x99, L"GetValue", std::string(reinterpret_cast<const char *>(name), 32), value,
                   timeout);
}

int CmdClient::ForwardMessage(uint32_t id, uint32_t size, const void *data, std::string *reply, bool noReply)
{
    CC_LOG(VX_LOG_OPERATION, "ForwardMessage: id=%d, size=%d dontrep=%d", int(id), int(size), int(noReply));
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    std::string body = zeros(32);
    qlp::putU32BE(bytesOf(body), id);
    qlp::putU32BE(bytesOf(body) + 4, size);
    body[8] = noReply ? 1 : 0;
    if (data)
        body.append(static_cast<const char *>(data), size);
    std::string unused;
    return Request(0xC0, 0xC1, L"ForwardMessage", body, reply ? reply : &unused, noReply ? 0 : 15);
}

int CmdClient::HideScreen(uint8_t code)
{
    CC_LOG(VX_LOG_OPERATION, "HideScreen 0x%02X", code);
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    return ByteRequest(0x9C, 0x9D, L"HideScreen", std::string(1, char(code)), kDefaultTimeout);
}

int CmdClient::ClearScreen(uint8_t code, int timeout)
{
    CC_LOG(VX_LOG_OPERATION, "ClearScreen 0x%02X", code);
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    return ByteRequest(0xB6, 0xB7, L"ClearScreen", std::string(1, char(code)), timeout);
}

int CmdClient::TestPort(uint16_t port)
{
    CC_LOG(VX_LOG_OPERATION, "TestPort %hu", port);
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    std::string body = zeros(3);
    body[0] = char(0xA0);
    qlp::putU16BE(bytesOf(body) + 1, port);
    uint8_t answer[2] = {};
    const int result = Request(0x9E, 0x9F, L"TestPort", body, answer, kDefaultTimeout);
    if (result < 0)
        return result;
    VX_SET_ERROR(this, answer[0], L"", L"");
    return answer[0];
}

int CmdClient::MediaPlay(uint8_t request, uint8_t answer, const wchar_t *name, const std::string &body,
                         int timeout, const std::string &path, int rounds)
{
    const int previous = m_playState.exchange(3);
    const int result = ByteRequest(request, answer, name, body, timeout);
    if (result == -6528101) {
        SaveError();
        const uint8_t none[4] = {};
        StopVideo(0, path, none);
        RestoreError();
    } else if (result <= 0) {
        m_playState = previous;
    }
    if (result == 1)
        StartPreBufWait(rounds, false);
    return result;
}

int CmdClient::PlayVideo(uint8_t a, uint8_t b, const std::string &path)
{
    CC_LOG(VX_LOG_OPERATION, "PlayVideo %d %d %s", a, b, path.c_str());
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    std::string body = zeros(260);
    body[0] = char(a);
    body[1] = char(b);
    const size_t length = std::min<size_t>(path.size(), 256);
    qlp::putU16LE(bytesOf(body) + 2, static_cast<uint16_t>(length));
    body.replace(4, length, path, 0, length);
    m_lastPlayAudio = false;
    return MediaPlay(0xA0, 0xA1, L"PlayVideo", body, 35, path, 200);
}

int CmdClient::PlayAudio(const std::string &path, uint32_t a, uint8_t repeat)
{
    CC_LOG(VX_LOG_OPERATION, "PlayAudio %s %u %d", path.c_str(), a, repeat);
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    std::string body = zeros(292);
    qlp::putU32BE(bytesOf(body), a);
    const size_t length = std::min<size_t>(path.size(), 256);
    body.replace(4, length, path, 0, length);
    body[260] = repeat != 0 ? 1 : 0;
    m_lastPlayAudio = true;
    m_repeat = repeat;
    return MediaPlay(0xAE, 0xAF, L"PlayAudio", body, m_aliveTimeout - 5, path, 200);
}

int CmdClient::RepeatMedia(const std::string &path)
{
    CC_LOG(VX_LOG_OPERATION, "RepeatMedia %s %d %d", path.c_str(), int(m_lastPlayAudio), m_repeat.load());
    if (m_lastPlayAudio)
        return PlayAudio(path, 0, m_repeat);
    return PlayVideo(0, 3, path);
}

int CmdClient::StopVideo(uint8_t code, const std::string &path, const uint8_t extra[4])
{
    CC_LOG(VX_LOG_OPERATION, "StopVideo 0x%02X %s", code, path.c_str());
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    const int state = m_playState;
    if (state != 3 && state != 4) {
        VX_SET_ERROR(this, 1, L"", L"");
        return 1;
    }
    std::string body(1, char(code));
    body += lengthPrefixedPath(path);
    body.append(reinterpret_cast<const char *>(extra), 4);
    return StateMediaRequest(0, false, 0xA2, 0xA3, L"StopVideo", body, 15);
}

int CmdClient::PauseVideo(uint8_t code, const std::string &path)
{
    CC_LOG(VX_LOG_OPERATION, "PauseVideo 0x%02X %s", code, path.c_str());
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    const int state = m_playState;
    if (state != 3 && state != 4) {
        VX_SET_ERROR(this, 1, L"", L"");
        return 1;
    }
    const int result = ByteRequest(0xA4, 0xA5, L"PauseVideo",
                                   std::string(1, char(code)) + lengthPrefixedPath(path), kDefaultTimeout);
    if (result > 0)
        m_playState = state == 3 ? 4 : 3;
    return result;
}

int CmdClient::SetVideoVol(uint8_t volume)
{
    CC_LOG(VX_LOG_OPERATION, "SetVideoVol %d", volume);
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    if (volume != 255 && m_mute)
        m_mute = false;
    return ByteRequest(0xA8, 0xA9, L"SetVideoVol", std::string(1, char(volume)), kDefaultTimeout);
}

int CmdClient::MuteUnmuteVolume()
{
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    const int state = m_playState;
    if (IsConnected() && (state == 3 || state == 4)) {
        const int result = SetVideoVol(255);
        if (result < 0)
            return result;
        if (result == 0) {
            VX_SET_ERROR(this, -6528309, L"", L"");
            return -6528309;
        }
    }
    m_mute = !m_mute;
    return m_mute ? 0 : 1;
}

int CmdClient::GetMuteState()
{
    return m_mute ? 0 : 1;
}

int CmdClient::SeekVideo(uint8_t code, int32_t offset, const std::string &path)
{
    CC_LOG(VX_LOG_OPERATION, "SeekVideo 0x%02X %d %s", code, offset, path.c_str());
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    std::string body = zeros(9);
    body[0] = char(code);
    qlp::putU32LE(bytesOf(body) + 1, static_cast<uint32_t>(offset));
    body += lengthPrefixedPath(path);
    const int result = ByteRequest(0xAA, 0xAB, L"SeekVideo", body, kDefaultTimeout);
    if (result == 1)
        StartPreBufWait(66, false);
    return result;
}

int CmdClient::GetVideoPos()
{
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    uint8_t answer[4] = {};
    const int result = Request(0xAC, 0xAD, L"GetVideoPos", std::string(), answer, kDefaultTimeout);
    if (result < 0)
        return result;
    const auto position = static_cast<int32_t>(qlp::getU32BE(answer));
    if (position < 0) {
        VX_SET_ERROR(this, -6528103, L"", L"");
        return -6528103;
    }
    return position;
}

int CmdClient::GetVideoDuration()
{
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    uint8_t answer[4] = {};
    const int result = Request(0xB8, 0xB9, L"GetVideoDuration", zeros(16), answer, kDefaultTimeout);
    if (result < 0)
        return result;
    const auto duration = static_cast<int32_t>(qlp::getU32BE(answer));
    if (duration < 0) {
        VX_SET_ERROR(this, -6528105, L"", L"");
        return -6528105;
    }
    return duration;
}

int CmdClient::GetSenderCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    uint8_t answer[4] = {};
    const int result = Request(0xBC, 0xBD, L"GetSenderCount", std::string(), answer, kDefaultTimeout);
    if (result < 0)
        return result;
    return static_cast<int>(qlp::getU32BE(answer));
}

int CmdClient::SetFrameBuffer(uint16_t *width, uint16_t *height, uint8_t *bpp, uint8_t *colorSpace,
                              bool scale, uint8_t codec, uint16_t clientWidth, uint16_t clientHeight,
                              uint8_t rotation)
{
    CC_LOG(VX_LOG_OPERATION, "SetFrameBuffer %hu %hu %d %d %d %d %hu %hu %d", *width, *height, *bpp,
           *colorSpace, int(scale), codec, clientWidth, clientHeight, rotation);
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    std::string body = zeros(21);
    uint8_t *p = bytesOf(body);
    qlp::putU16BE(p, *width);
    qlp::putU16BE(p + 2, *height);
    p[4] = *bpp;
    p[5] = *colorSpace;
    p[6] = scale ? 1 : 0;
    p[7] = codec;
    qlp::putU16BE(p + 8, clientWidth);
    qlp::putU16BE(p + 10, clientHeight);
    p[12] = rotation;
    uint8_t answer[21] = {};
    const int result = Request(0xBA, 0xBB, L"SetFrameBuffer", body, answer, kDefaultTimeout);
    if (result < 0)
        return result;
    if (answer[6] != 0) {
        VX_SET_ERROR(this, answer[6], L"", L"");
        return answer[6];
    }
    *width = qlp::getU16BE(answer);
    *height = qlp::getU16BE(answer + 2);
    *bpp = answer[4];
    *colorSpace = answer[5];
    CC_LOG(VX_LOG_OPERATION, "SetFrameBuffer recv %hu %hu %d %d", *width, *height, *bpp, *colorSpace);
    VX_SET_ERROR(this, 0, L"", L"");
    return 0;
}

int CmdClient::SupervisorLogin(const char *code)
{
    CC_LOG(VX_LOG_OPERATION, "SupervisorLogin %s", "xxxx");
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    std::string body = zeros(20);
    putText(body, 0, code, 20);
    return ByteRequest(0xB0, 0xB1, L"SupervisorLogin", body, kDefaultTimeout);
}

int CmdClient::SetPreBufTime(uint16_t ms, bool force, bool flag)
{
    std::unique_lock<std::recursive_mutex> lock(m_cmdLock, std::defer_lock);
    if (!force) {
        if (ms == m_preBufTime) {
            VX_SET_ERROR(this, 0, L"", L"");
            return 0;
        }
        if (!lock.try_lock()) {
            VX_SET_ERROR(this, -6527002, L"CmdClient::SetPreBufTime", L"");
            return -6527002;
        }
    } else {
        lock.lock();
    }
    CC_LOG(VX_LOG_OPERATION, "SetPreBufTime %d %d", ms, int(force));
    m_preBufTime = ms;
    std::string body = zeros(18);
    qlp::putU16BE(bytesOf(body), ms);
    body[2] = flag ? 1 : 0;
    body[3] = force ? 1 : 0;
    return ByteRequest(0x8E, 0x8F, L"SetPreBufTime", body, kDefaultTimeout);
}

int CmdClient::SendTouchEvent(uint8_t id, uint16_t x, uint16_t y, uint8_t state)
{
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    if (!IsInputEventSupported())
        return VersionRefused(L"SendTouchEvent");
    uint8_t raw[8] = {0xF3, id, 0, 0, 0, 0, state, 0};
    qlp::putU16BE(raw + 2, x);
    qlp::putU16BE(raw + 4, y);
    return SendData(raw, sizeof raw);
}

int CmdClient::SendMouseEvent(bool left, bool right, bool middle, int8_t dx, int8_t dy, int8_t wheel)
{
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    if (!IsInputEventSupported())
        return VersionRefused(L"SendMouseEvent");
    const uint8_t buttons = (left ? 1 : 0) | (right ? 2 : 0) | (middle ? 4 : 0);
    const uint8_t raw[5] = {0xF2, buttons, static_cast<uint8_t>(dx), static_cast<uint8_t>(dy),
                            static_cast<uint8_t>(wheel)};
    return SendData(raw, sizeof raw);
}

int CmdClient::SendInputEvent(uint16_t type, uint16_t code, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    if (!IsInputEventSupported())
        return VersionRefused(L"SendInputEvent");
    uint8_t raw[9] = {0xF6};
    qlp::putU16BE(raw + 1, type);
    qlp::putU16BE(raw + 3, code);
    qlp::putU32BE(raw + 5, value);
    return SendData(raw, sizeof raw);
}

int CmdClient::SetPenAttribute(const uint8_t rgb[3], uint8_t width)
{
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    if (!IsInputEventSupported())
        return VersionRefused(L"SetPenAttribute");
    std::string body = zeros(32);
    body.replace(0, 3, reinterpret_cast<const char *>(rgb), 3);
    body[3] = char(width);
    return ByteRequest(0xBE, 0xBF, L"SetPenAttribute", body, kDefaultTimeout);
}

int CmdClient::GetKey(uint8_t key[4])
{
    CC_LOG(VX_LOG_OPERATION, "GetKey");
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    return Request(0xB2, 0xB3, L"GetKey", std::string(), key, kDefaultTimeout);
}

// ---- capabilities

uint16_t CmdClient::GetPreBufTime()
{
    return m_version > 282 ? m_preBufTime.load() : 0;
}
int CmdClient::GetPlayState()
{
    return m_playState;
}
void CmdClient::SetPlayState(int state)
{
    m_playState = state;
}
void CmdClient::SetAliveTimeout(int seconds)
{
    m_aliveTimeout = seconds;
}

bool CmdClient::VersionAtLeast279Bit(uint8_t bits, int bit)
{
    return m_version >= 279 && (bits >> bit) & 1;
}

bool CmdClient::IsStartPlayAckImageSupported()
{
    return m_version > 272;
}
bool CmdClient::IsAbove273()
{
    return m_version > 273;
}
bool CmdClient::IsAbove274()
{
    return m_version > 274;
}
bool CmdClient::TestFbfBit0()
{
    return (m_version >= 277 && m_version <= 278) || VersionAtLeast279Bit(m_fbf, 0);
}
bool CmdClient::TestFbfBit1()
{
    return (m_version >= 277 && m_version <= 278) || VersionAtLeast279Bit(m_fbf, 1);
}
bool CmdClient::TestFbfBit2()
{
    return m_version == 278 || VersionAtLeast279Bit(m_fbf, 2);
}
bool CmdClient::IsFrameBufferSetupSupported()
{
    return VersionAtLeast279Bit(m_fbf, 3);
}
bool CmdClient::TestFbfBit4()
{
    return VersionAtLeast279Bit(m_fbf, 4);
}
bool CmdClient::TestFbfBit5()
{
    return VersionAtLeast279Bit(m_fbf, 5);
}
bool CmdClient::TestFbfBit6()
{
    return VersionAtLeast279Bit(m_fbf, 6);
}
bool CmdClient::TestFbfBit7()
{
    return VersionAtLeast279Bit(m_fbf, 7);
}
bool CmdClient::TestFbf2Bit2()
{
    return VersionAtLeast279Bit(m_fbf2, 2);
}
bool CmdClient::TestFbf2Bit3()
{
    return VersionAtLeast279Bit(m_fbf2, 3);
}
bool CmdClient::IsAcceptedBppValid()
{
    return m_version > 280;
}
bool CmdClient::TestFrameBufferSetupWithoutFbf2Bit1()
{
    if (m_version < 281)
        return IsFrameBufferSetupSupported();
    return IsFrameBufferSetupSupported() && !((m_fbf2 >> 1) & 1);
}
bool CmdClient::IsAbove281()
{
    return m_version > 281;
}
bool CmdClient::IsPreBufSupported()
{
    return m_version > 282;
}
bool CmdClient::IsSenderIdExpected()
{
    return m_version > 283;
}
bool CmdClient::IsAbove284()
{
    return m_version > 284;
}
bool CmdClient::IsAbove285()
{
    return m_version > 285;
}
bool CmdClient::IsAbove286()
{
    return m_version > 286;
}
bool CmdClient::IsAtLeast288()
{
    return m_version >= 288;
}
bool CmdClient::IsAbove288()
{
    return m_version > 288;
}
bool CmdClient::IsAtLeast290()
{
    return m_version >= 290;
}
int CmdClient::GetPreBufRounds()
{
    const uint16_t time = m_preBufTime;
    if (time == 0)
        return 0;
    return m_version > 288 ? time / 70 : time / 10;
}
bool CmdClient::IsLoginExSupported()
{
    return m_version > 290;
}
bool CmdClient::TestFbf2Bit4()
{
    return VersionAtLeast279Bit(m_fbf2, 4);
}
bool CmdClient::IsPauseForRestartSupported()
{
    return m_version > 291;
}
bool CmdClient::IsRestartInAnyLayoutSupported()
{
    return m_version > 292;
}
bool CmdClient::TestFbf2Bit5()
{
    return VersionAtLeast279Bit(m_fbf2, 5);
}
bool CmdClient::TestFbf2Bit6()
{
    return VersionAtLeast279Bit(m_fbf2, 6);
}
bool CmdClient::TestFbf2Bit7()
{
    return VersionAtLeast279Bit(m_fbf2, 7);
}
bool CmdClient::IsAbove293()
{
    return m_version > 293;
}
bool CmdClient::IsAbove294()
{
    return m_version > 294;
}
bool CmdClient::IsInputEventSupported()
{
    return m_version > 297;
}
bool CmdClient::IsAbove295()
{
    return m_version > 295;
}
bool CmdClient::TestFbf3Bit0()
{
    return m_version > 297 && (m_fbf3 & 1);
}

// ---- answers

void CmdClient::RegisterAnswerParsers()
{
    // Answers of one byte and fixed sizes land in the buffer the waiting request named.
    struct Fixed
    {
        uint8_t code;
        size_t size;
        size_t kept;
    };
    static const Fixed fixed[] = {
        {0x85, 1, 1}, {0x93, 1, 1},  {0x87, 1, 1},   {0x8D, 1, 1},     {0x89, 1, 1}, {0x8B, 1, 1},
        {0x95, 1, 1}, {0x97, 1, 1},  {0x9D, 1, 1},   {0xB7, 1, 1},     {0xA1, 1, 1}, {0xAF, 1, 1},
        {0xA3, 1, 1}, {0xA5, 1, 1},  {0xA9, 1, 1},   {0xAB, 1, 1},     {0xB1, 1, 1}, {0x8F, 1, 1},
        {0xBF, 1, 1}, {0x83, 2, 2},  {0x9F, 2, 2},   {0x99, 32, 32},   {0xB3, 4, 4}, {0xAD, 4, 4},
        {0xBD, 4, 4}, {0xB9, 20, 4}, {0xBB, 21, 21}, {0x91, 128, 128},
    };
    for (const Fixed &entry : fixed) {
        SetParser(entry.code, [this, entry](std::string &) {
            uint8_t buffer[128];
            if (!ReadExactly(buffer, entry.size))
                return -1;
            if (entry.code == 0x83)
                CC_LOG(VX_LOG_DETAIL, "Recv2ByteParam 0x%02X 0x%02X", buffer[0], buffer[1]);
            if (void *target = m_answerBuffer.load())
                std::memcpy(target, buffer, entry.kept);
            return static_cast<int>(entry.size);
        });
    }
    SetParser(0x81, [this](std::string &) {
        std::unique_ptr<DeviceCapParam> local;
        auto *cap = static_cast<DeviceCapParam *>(m_answerBuffer.load());
        if (!cap) {
            local.reset(new DeviceCapParam);
            cap = local.get();
        }
        size_t count = 0;
        if (!cap->Read([this](void *buffer, size_t n) { return n == 0 || ReadExactly(buffer, n); }, &count))
            return -1;
        CC_LOG(VX_LOG_DETAIL,
               "RecvDeviceCapParam w:%d h:%d bpp:%d abpp:%d iw:%d ih:%d iabpp:%d fbf:0x%02X fbf2:0x%02X "
               "fbf3:0x%02X "
               "max_vol:%d cur_vol:%d fps:%d",
               cap->w, cap->h, cap->bpp, cap->abpp, cap->iw, cap->ih, cap->iabpp, cap->fbf, cap->fbf2,
               cap->fbf3, cap->maxVol, cap->curVol, cap->fps);
        return static_cast<int>(count);
    });
    SetParser(0xC1, [this](std::string &) {
        uint8_t header[16];
        if (!ReadExactly(header, sizeof header))
            return -1;
        const uint32_t length = qlp::getU32BE(header);
        if (length > qlp::kMaxMessageSize)
            return RejectInput(-6527003, std::to_wstring(length), __LINE__, __FILE__);
        std::string reply(length, '\0');
        if (length > 0 && !ReadExactly(&reply[0], length))
            return -1;
        if (auto *target = static_cast<std::string *>(m_answerBuffer.load()))
            *target = std::move(reply);
        return static_cast<int>(sizeof header + length);
    });
}
