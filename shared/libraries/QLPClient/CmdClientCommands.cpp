// The receiver's commands, their automatic acknowledgements, the alive exchange and the pre-buffer
// wait of the command connection.
#include "CmdClient.h"

#include "ICLoggerModel.h"
#include "QLPWire.h"

#include <cerrno>
#include <cstring>

#define CC_LOG(level, ...) VX_LOG(this, level, __VA_ARGS__)

using namespace std::chrono_literals;

namespace {

const uint8_t *bytesOf(const std::string &body)
{
    return reinterpret_cast<const uint8_t *>(body.data());
}

} // namespace

std::string qlp::hexText(const uint8_t *bytes, size_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

void CmdClient::RegisterCommand(uint8_t code, int (CmdClient::*parse)(std::string &),
                                int (CmdClient::*handle)(const std::string &))
{
    SetParser(code, [this, parse](std::string &body) { return (this->*parse)(body); });
    SetHandler(code, [this, handle](const std::string &body) { return (this->*handle)(body); });
}

void CmdClient::RegisterReceiverCommands()
{
    RegisterCommand(0x70, &CmdClient::Parse15Bytes, &CmdClient::HandleRefresh);
    RegisterCommand(0x86, &CmdClient::Parse1Byte, &CmdClient::HandleStart);
    RegisterCommand(0x88, &CmdClient::Parse1Byte, &CmdClient::HandleStop);
    RegisterCommand(0x94, &CmdClient::Parse1Byte, &CmdClient::HandlePause);
    RegisterCommand(0x96, &CmdClient::ParseChangeValue, &CmdClient::HandleChangeValue);
    RegisterCommand(0x9A, &CmdClient::Parse1Byte, &CmdClient::HandleDeviceNotice);
    RegisterCommand(0xA2, &CmdClient::ParseStopVideo, &CmdClient::HandleStopVideo);
    RegisterCommand(0xC0, &CmdClient::ParseForwardMessage, &CmdClient::HandleForwardMessage);
    RegisterCommand(0xC3, &CmdClient::Parse1Byte, &CmdClient::HandleSidebar);
    RegisterCommand(0xF0, &CmdClient::Parse7Bytes, &CmdClient::HandleRelay);
    RegisterCommand(0xF1, &CmdClient::Parse19Bytes, &CmdClient::HandleKeyboard);
    RegisterCommand(0xF2, &CmdClient::Parse7Bytes, &CmdClient::HandleMouse);
    RegisterCommand(0xF3, &CmdClient::Parse7Bytes, &CmdClient::HandleTouch);
    RegisterCommand(0xF5, &CmdClient::ParseStringInput, &CmdClient::HandleStringInput);
}

// ---- parsers (network thread)

int CmdClient::ParseFixed(std::string &body, size_t n, const char *line)
{
    body.assign(n, '\0');
    if (!ReadExactly(&body[0], n))
        return -1;
    if (line)
        CC_LOG(VX_LOG_DETAIL, "%s", line);
    return static_cast<int>(n);
}

int CmdClient::Parse1Byte(std::string &body)
{
    if (ParseFixed(body, 1, nullptr) < 0)
        return -1;
    CC_LOG(VX_LOG_DETAIL, "Recv1ByteData 0x%02X", bytesOf(body)[0]);
    return 1;
}

int CmdClient::Parse15Bytes(std::string &body)
{
    return ParseFixed(body, 15, "Recv15ByteData");
}
int CmdClient::ParseChangeValue(std::string &body)
{
    return ParseFixed(body, 64, "RecvChangeValueData");
}
int CmdClient::Parse7Bytes(std::string &body)
{
    return ParseFixed(body, 7, nullptr);
}
int CmdClient::Parse19Bytes(std::string &body)
{
    return ParseFixed(body, 19, nullptr);
}
int CmdClient::ParseStopVideo(std::string &body)
{
    return ParseFixed(body, 3 + 260, "RecvStopVideoData");
}

int CmdClient::ParseForwardMessage(std::string &body)
{
    uint8_t header[32];
    if (!ReadExactly(header, sizeof header))
        return -1;
    const uint32_t size = qlp::getU32BE(header + 4);
    if (size > qlp::kMaxMessageSize)
        return RejectInput(-6527003, std::to_wstring(size), __LINE__, __FILE__);
    body.assign(reinterpret_cast<const char *>(header), sizeof header);
    body.resize(sizeof header + size);
    if (size > 0 && !ReadExactly(&body[sizeof header], size))
        return -1;
    return static_cast<int>(body.size());
}

int CmdClient::ParseStringInput(std::string &body)
{
    uint8_t header[16];
    if (!ReadExactly(header, sizeof header))
        return -1;
    const uint16_t length = qlp::getU16BE(header + 2);
    body.assign(reinterpret_cast<const char *>(header), sizeof header);
    body.resize(sizeof header + length);
    if (length > 0 && !ReadExactly(&body[sizeof header], length))
        return -1;
    return static_cast<int>(body.size());
}

// ---- handlers (dispatcher thread)

int CmdClient::HandleRefresh(const std::string &)
{
    return OnRefreshScreen();
}
int CmdClient::HandleStart(const std::string &body)
{
    return OnStartPlayImage(bytesOf(body)[0]);
}
int CmdClient::HandleStop(const std::string &body)
{
    return OnStopPlayImage(bytesOf(body)[0]);
}
int CmdClient::HandlePause(const std::string &body)
{
    return OnPausePlayImage(bytesOf(body)[0]);
}
int CmdClient::HandleDeviceNotice(const std::string &body)
{
    return OnDeviceNotice(bytesOf(body)[0]);
}
int CmdClient::HandleSidebar(const std::string &body)
{
    return OnSidebar(bytesOf(body)[0]);
}
int CmdClient::HandleRelay(const std::string &body)
{
    return OnRelayCommand(body);
}
int CmdClient::HandleKeyboard(const std::string &body)
{
    return OnKeyboardCommand(body);
}
int CmdClient::HandleMouse(const std::string &body)
{
    return OnMouseCommand(body);
}

int CmdClient::HandleChangeValue(const std::string &body)
{
    CC_LOG(VX_LOG_OPERATION, "OnChangeValueImpl");
    return OnChangeValue(bytesOf(body), bytesOf(body) + 32);
}

int CmdClient::HandleStopVideo(const std::string &body)
{
    CC_LOG(VX_LOG_OPERATION, "OnStopVideoImpl");
    const uint8_t *p = bytesOf(body);
    const size_t length = std::min<size_t>(qlp::getU16LE(p + 1), 256);
    const std::string field(body, 3, length);
    return OnStopVideo(p[0], field.substr(0, field.find('\0')), p + 259);
}

int CmdClient::HandleForwardMessage(const std::string &body)
{
    const uint8_t *p = bytesOf(body);
    const uint32_t id = qlp::getU32BE(p);
    const uint32_t size = qlp::getU32BE(p + 4);
    const uint8_t noReply = p[8];
    CC_LOG(VX_LOG_OPERATION, "OnForwardMessageImpl id:%d size:%d dontrep:0x%02X", int(id), int(size),
           noReply);
    std::string reply;
    OnForwardMessage(id, size, body.substr(32), reply);
    if (!noReply) {
        std::string answer(16, '\0');
        qlp::putU32BE(reinterpret_cast<uint8_t *>(&answer[0]), static_cast<uint32_t>(reply.size()));
        AckCommand(0xC1, L"OnForwardMessage", answer + reply);
    }
    return -1;
}

int CmdClient::HandleTouch(const std::string &body)
{
    const uint8_t *p = bytesOf(body);
    return OnTouchEvent(p[0], qlp::getU16BE(p + 1), qlp::getU16BE(p + 3), p[5]);
}

int CmdClient::HandleStringInput(const std::string &body)
{
    return OnStringInput(body.substr(16));
}

void CmdClient::HandleRetVal(uint8_t code, int result)
{
    std::string pending;
    {
        std::lock_guard<std::mutex> guard(m_pendingAckLock);
        pending.swap(m_pendingAck);
    }
    CC_LOG(VX_LOG_DETAIL, "HandleRetVal 0x%02X %d %d", code, result, int(pending.size()));
    if (result < 0 || result > 255)
        return;
    const uint8_t ack = static_cast<uint8_t>(code + 1);
    CC_LOG(VX_LOG_OPERATION, "==> HandleRetVal ack event 0x%02X %d %d", ack, result, int(pending.size()));
    if (SendDirect(ack, std::string(1, char(result)) + pending) < 0)
        OnAckError(ack, result, errno);
}

// ---- default callbacks

int CmdClient::OnStartPlayImage(uint8_t layout)
{
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    CC_LOG(VX_LOG_OPERATION, "OnStartPlayImage 0x%02X %d", layout, m_playState.load());
    m_playState = 1;
    return layout;
}

int CmdClient::OnStopPlayImage(uint8_t code)
{
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    CC_LOG(VX_LOG_OPERATION, "OnStopPlayImage 0x%02X %d", code, m_playState.load());
    if (m_playState == 1 || m_playState == 2)
        m_playState = 0;
    return 1;
}

int CmdClient::OnPausePlayImage(uint8_t code)
{
    std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
    CC_LOG(VX_LOG_OPERATION, "OnPausePlayImage 0x%02X %d", code, m_playState.load());
    if (m_playState == 1)
        m_playState = 2;
    return code;
}

int CmdClient::OnChangeValue(const uint8_t name[32], const uint8_t value[32])
{
    CC_LOG(VX_LOG_OPERATION, "OnChangeValue %s %s", qlp::hexText(name, 32).c_str(),
           qlp::hexText(value, 32).c_str());
    return 1;
}

int CmdClient::OnDeviceNotice(uint8_t notice)
{
    CC_LOG(VX_LOG_OPERATION, "OnDeviceNotice 0x%02X", notice);
    if (notice == 0xB6) {
        m_deviceNotice = true;
        SignalPreBufDone();
    }
    return 1;
}

int CmdClient::OnStopVideo(uint8_t code, const std::string &path, const uint8_t extra[4])
{
    CC_LOG(VX_LOG_OPERATION, "OnStopVideo 0x%02X %s 0x%02X 0x%02X 0x%02X 0x%02X", code, path.c_str(),
           extra[0], extra[1], extra[2], extra[3]);
    {
        std::lock_guard<std::recursive_mutex> lock(m_cmdLock);
        if (m_playState == 3 || m_playState == 4)
            m_playState = 0;
    }
    // The waiter may need the command lock to finish, so it is joined without holding it.
    SignalPreBufDone();
    JoinPreBufWaiter();
    return 1;
}

int CmdClient::OnRefreshScreen()
{
    CC_LOG(VX_LOG_OPERATION, "OnRefreshScreen");
    std::lock_guard<std::mutex> guard(m_pendingAckLock);
    m_pendingAck.assign(14, '\0');
    return 1;
}

int CmdClient::OnRelayCommand(const std::string &)
{
    CC_LOG(VX_LOG_OPERATION, "OnRelayCommand");
    return -1;
}

int CmdClient::OnKeyboardCommand(const std::string &)
{
    CC_LOG(VX_LOG_OPERATION, "OnKeyboardCommand");
    return -1;
}

int CmdClient::OnMouseCommand(const std::string &)
{
    CC_LOG(VX_LOG_OPERATION, "OnMouseCommand");
    return -1;
}

int CmdClient::OnTouchEvent(uint8_t id, uint16_t x, uint16_t y, uint8_t state)
{
    CC_LOG(VX_LOG_OPERATION, "OnTouchEvent id:%d x:%d y:%d state:0x%02X", id, x, y, state);
    return -1;
}

int CmdClient::OnStringInput(const std::string &)
{
    CC_LOG(VX_LOG_OPERATION, "OnStringInput");
    return -1;
}

int CmdClient::OnForwardMessage(uint32_t id, uint32_t size, const std::string &, std::string &reply)
{
    CC_LOG(VX_LOG_OPERATION, "OnForwardMessage id:%d size:%d reply:%d", int(id), int(size),
           int(reply.size()));
    return 0;
}

int CmdClient::OnSidebar(uint8_t code)
{
    CC_LOG(VX_LOG_OPERATION, "OnSidebar 0x%02X", code);
    return -1;
}

void CmdClient::OnAckError(uint8_t code, int result, int error)
{
    CC_LOG(VX_LOG_ERROR, "OnAckError 0x%02X %d %d", code, result, error);
}

void CmdClient::OnAliveTick()
{
}

// ---- alive exchange

void CmdClient::OnDataReceived()
{
    m_lastRecv = NowMs();
}

int CmdClient::OnCustCommand()
{
    IOChannel *channel = Channel();
    int last = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        errno = 0;
        const int ready = channel->WaitForData();
        if (ready < 0)
            return -1;
        uint8_t word[4];
        const int peeked = ready == 0 ? 0 : channel->Peek(word, 4);
        if (ready > 0 && (peeked == 0 || peeked == -1))
            return peeked;
        if (peeked == 4) {
            const int read = channel->Recv(word, 4);
            if (read != 4) {
                CC_LOG(VX_LOG_WARN, "OnCustCommand recv len mismatch peek len %d", read);
                return read;
            }
            if (std::memcmp(word, qlp::kAliveAnswer, 4) != 0) {
                CC_LOG(VX_LOG_WARN, "OnCustCommand not ROLL %s", qlp::hexText(word, 4).c_str());
                return 4;
            }
            CC_LOG(VX_LOG_DETAIL, "<== Got ROLL");
            gfLog(gLogDebug, QStringLiteral("CmdClient: Received keep-alive from baseunit ..."));
            m_lastRecv = NowMs();
            return 4;
        }
        CC_LOG(VX_LOG_DETAIL, "OnCustCommand recv few bytes %d", peeked);
        last = peeked;
        // Only a running connection waits for the rest; a stopping one (or one read inline) ends here.
        if (!IsRunning())
            break;
        if (ready > 0)
            std::this_thread::sleep_for(30ms);
    }
    CC_LOG(VX_LOG_WARN, "OnCustCommand not enough ROLL 4 bytes %d", last);
    return last;
}

void CmdClient::AliveThread()
{
    CC_LOG(VX_LOG_DETAIL, "CmdClient: AliveThread beginning ...");
    int64_t lastRock = NowMs() - 3000;
    while (IsRunning()) {
        for (int i = 0; i < 30 && IsRunning(); ++i)
            std::this_thread::sleep_for(30ms);
        if (!IsRunning())
            break;
        OnAliveTick();
        const int64_t now = NowMs();
        if (now - m_lastRecv > int64_t(m_aliveTimeout) * 1000) {
            if (!IsRunning())
                break;
            VX_SET_ERROR(this, -6528102, L"", L"");
            if (StopRunning())
                StartDisconnectRunner();
            break;
        }
        if (now - lastRock > 2999) {
            CC_LOG(VX_LOG_DETAIL, "==> Sending Rock!");
            Channel()->Send(qlp::kAliveRequest, sizeof qlp::kAliveRequest);
            lastRock = now;
        }
    }
    CC_LOG(VX_LOG_DETAIL, "CmdClient: AliveThread finishing ...");
}

// ---- pre-buffer wait

void CmdClient::StartPreBufWait(int rounds, bool unmute)
{
    if (m_deviceNotice)
        return;
    {
        std::lock_guard<std::mutex> joinGuard(m_preBufJoinLock);
        if (m_preBufWaiter.joinable() && m_preBufWaiter.get_id() != std::this_thread::get_id())
            m_preBufWaiter.join();
        m_preBufStarted = false;
        {
            std::lock_guard<std::mutex> guard(m_preBufLock);
            m_preBufSignalled = false;
        }
        m_preBufWaiter = std::thread(&CmdClient::WaitPreBufDone, this, rounds, unmute);
    }
    for (int i = 0; i < 400 && !m_preBufStarted; ++i)
        std::this_thread::sleep_for(15ms);
}

void CmdClient::WaitPreBufDone(int rounds, bool unmute)
{
    SetPending(true);
    m_preBufStarted = true;
    CC_LOG(VX_LOG_OPERATION, "WaitPreBufDone");
    if (TestFbfBit0())
        rounds = 1000;
    for (int i = 0; i < rounds && m_playState == 3 && !m_deviceNotice; ++i) {
        std::unique_lock<std::mutex> lock(m_preBufLock);
        if (m_preBufDone.wait_for(lock, 30ms, [this] { return m_preBufSignalled; }))
            break;
    }
    SetPending(false);
    if (unmute) {
        m_mute = false;
        MuteUnmuteVolume();
    }
    CC_LOG(VX_LOG_OPERATION, "PreBufDone");
}

void CmdClient::SignalPreBufDone()
{
    {
        std::lock_guard<std::mutex> guard(m_preBufLock);
        m_preBufSignalled = true;
    }
    m_preBufDone.notify_all();
}

void CmdClient::JoinPreBufWaiter()
{
    std::lock_guard<std::mutex> guard(m_preBufJoinLock);
    if (m_preBufWaiter.joinable() && m_preBufWaiter.get_id() != std::this_thread::get_id())
        m_preBufWaiter.join();
}
