#include "DataClient.h"

#include "GrabixEngine.h"
#include "GrabixLibraries.h"
#include "GrabixSettings.h"
#include "ICLoggerModel.h"
#include "JpegEncoder.h"
#include "QLPWire.h"

#include <QString>

#include <cerrno>
#include <chrono>
#include <cstring>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

void logDebug(const QString &line)
{
    gfLog(gLogDebug, line);
}

int64_t elapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

uint8_t *bytesOf(std::string &text)
{
    return reinterpret_cast<uint8_t *>(&text[0]);
}

} // namespace

DataClient::DataClient() : DataClient(std::make_unique<GrabixEngine>())
{
}

DataClient::DataClient(std::unique_ptr<CaptureEngine> engine) : m_engine(std::move(engine))
{
    SetCmdPrefix(qlp::kDataPrefix, sizeof qlp::kDataPrefix);
    SetParser(0x10, [this](std::string &body) { return ParseAck(body); });
    SetHandler(0x10, [](const std::string &) { return 1; });
}

DataClient::~DataClient()
{
    StopEncoding();
    StopThreads();
}

int DataClient::OpenConnect(bool noDispatcher)
{
    ProtocolBase::OpenConnect(noDispatcher);
    const int code = GetErrorCode();
    return code < 0 ? code : 0;
}

int DataClient::CloseConnect()
{
    VX_LOG(this, VX_LOG_OPERATION, "CloseConnect %d", m_status.load());
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    m_status = Stopped;
    StopEncoding();
    return ProtocolBase::CloseConnect();
}

void DataClient::OnDisconnected()
{
    m_status = NotConnected;
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    CloseConnect();
}

int DataClient::SendSenderId(const uint8_t key[4])
{
    std::string packet(32, '\0');
    packet.replace(0, 8, "SenderId");
    std::memcpy(&packet[8], key, 4);
    IOChannel *channel = Channel();
    return channel ? channel->Send(packet.data(), static_cast<int>(packet.size())) : -1;
}

int DataClient::ReConnectWithSenderId(const uint8_t *key)
{
    std::lock_guard<std::mutex> sending(m_sendLock);
    const int result = ReConnect();
    if (result >= 0 && key)
        SendSenderId(key);
    return result;
}

int DataClient::GetStatus()
{
    return IsConnected() ? m_status.load() : int(NotConnected);
}

void DataClient::SetCaptureEngineType(int type)
{
    m_engine->SetCaptureMode(type);
    if (type == 2)
        SetDwmComposition(false);
    else if (type == 3)
        SetDwmComposition(true);
    SetHookletCaptureEnabled(true);
    SetDirectDrawEmulationOnly(1);
}

void DataClient::SetTimestampProvider(TVKTimestampProvider *provider)
{
    m_engine->SetTimestampProvider(provider);
}

int DataClient::Configure(int screen, int clientWidth, int clientHeight, int deviceWidth, int deviceHeight,
                          int bpp, uint8_t layout, int codec, uint8_t resize, int scale, int overscanX,
                          int overscanY, int rotation)
{
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    if (m_configured)
        return 0;
    if (m_encodingThread.joinable())
        StopEncoding(); // the encoder and buffers below belong to the encoding thread while it runs
    m_layout = layout;
    m_screen = screen;
    m_codec = codec;
    m_resize = resize;
    if (codec == 7) {
        logDebug(QStringLiteral("DataClient: initializing H264 codec [codecFormat %1]").arg(codec));
        m_encoder = std::make_unique<H264VideoEncoder>();
        m_encoder->SetLogger(new DataClientVideoEncoderLogger);
    } else if (codec == 4) {
        logDebug(QStringLiteral("DataClient: initializing JPEG codec [codecFormat %1]").arg(codec));
        m_encoder = std::make_unique<JpegEncoder>();
    } else {
        return -1;
    }

    m_engine->Init(screen, rotation != 0);
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;
    if (clientWidth == 0 || clientHeight == 0)
        m_engine->GetWindowSize(&m_clientWidth, &m_clientHeight);
    m_bpp = m_engine->GetBitCount();
    if (m_bpp <= 0)
        m_bpp = bpp;
    logDebug(QStringLiteral(
                 "DataClient: window size reported by capture engine for screen number %1 is %2 x %3 ...")
                 .arg(screen)
                 .arg(m_clientWidth)
                 .arg(m_clientHeight));

    m_deviceWidth = deviceWidth;
    m_deviceHeight = deviceHeight;
    m_overscanX = overscanX;
    m_overscanY = overscanY;
    logDebug(QStringLiteral("DataClient: device %1 x %2, overscan %3 x %4, resize %5")
                 .arg(deviceWidth)
                 .arg(deviceHeight)
                 .arg(overscanX)
                 .arg(overscanY)
                 .arg(scale));
    // A zero size on either side would divide by zero while aiming and code empty frames.
    if (!Aim(scale)) {
        VX_SET_ERROR(this, -1, L"Configure", L"size");
        return -1;
    }

    // Room for a whole 32-bit frame: the captured frames are 32-bit whatever the display depth.
    const size_t paddedHeight = (static_cast<size_t>(m_frameHeight) + 15) / 16 * 16;
    m_encoded.assign(static_cast<size_t>(m_frameWidth) * paddedHeight * 4, 0);
    m_configured = true;
    return 0;
}

bool DataClient::Aim(int scale)
{
    const int scaledW = m_clientWidth * scale;
    const int scaledH = m_clientHeight * scale;
    int availW = m_deviceWidth - 2 * m_overscanX;
    const int availH = m_deviceHeight - 2 * m_overscanY;
    int x0 = m_overscanX;
    if (m_layout == 1) {
        logDebug(QStringLiteral("DataClient::aiming for quadrant 1 ..."));
        availW /= 2;
    } else if (m_layout == 2) {
        logDebug(QStringLiteral("DataClient::aiming for quadrant 2 ..."));
        availW /= 2;
        x0 = m_overscanX + availW;
    }
    if (scaledW <= 0 || scaledH <= 0 || availW <= 0 || availH <= 0)
        return false;
    int frameW = scaledW;
    int frameH = scaledH;
    if (scaledW > availW || scaledH > availH) {
        if (double(availH) / scaledH <= double(availW) / scaledW) {
            frameH = availH;
            frameW = int(int64_t(availH) * scaledW / scaledH);
        } else {
            frameW = availW;
            frameH = int(int64_t(availW) * scaledH / scaledW);
        }
    }
    if ((m_codec == 4 || m_codec == 7) && frameW != m_clientWidth && frameH != m_clientHeight) {
        frameW = frameW / 16 * 16;
        frameH = frameH / 16 * 16;
    }
    m_frameWidth = frameW;
    m_frameHeight = frameH;
    m_offX = x0 + (availW - frameW) / 2;
    m_offY = m_overscanY + (availH - frameH) / 2;
    if (m_codec == 4)
        m_offX = m_offX / 16 * 16;
    logDebug(QStringLiteral("DataClient: %1 x %2, offsets are (%3, %4), FBW %5")
                 .arg(m_frameWidth)
                 .arg(m_frameHeight)
                 .arg(m_offX)
                 .arg(m_offY)
                 .arg(m_frameWidth));
    return m_frameWidth > 0 && m_frameHeight > 0;
}

int DataClient::Start(bool resetSerials)
{
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    StopEncoding();
    if (!m_engine || !m_encoder) {
        VX_LOG(this, VX_LOG_ERROR, "Capture engine not loaded!!!");
        VX_SET_ERROR(this, -1, L"Start", L"");
        return -1;
    }
    logDebug(
        QStringLiteral("DataClient: Using %1 x %2 (%3) as settings for the encoder and capture engine ...")
            .arg(m_frameWidth)
            .arg(m_frameHeight)
            .arg(m_screen));
    m_encoder->Init(m_frameWidth, m_frameHeight);
    m_encoder->SetForceIntraFrames(true);
    m_engine->SetFrameCallback(&DataClient::CaptureCallback, this, m_frameWidth, m_frameHeight);
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_queue.clear();
    }
    if (resetSerials) {
        logDebug(QStringLiteral("DataClient: Resetting frame serial numbers ..."));
        m_ackSerial = 0;
        m_sentSerial = 0;
    }
    m_status = Streaming;
    try {
        m_encodingThread = std::thread(&DataClient::EncodingThread, this);
    } catch (const std::system_error &) {
        m_status = Stopped;
        VX_SET_ERROR(this, -6527001, L"mpEncodingThread", L"");
        return -6527001;
    }
    m_engine->Start();
    VX_SET_ERROR(this, 0, L"", L"");
    return 0;
}

void DataClient::StopEncoding()
{
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    m_status = Stopped;
    m_configured = false;
    m_engine->Stop();
    m_frameQueued.notify_all();
    m_queueSpace.notify_all();
    m_ackArrived.notify_all();
    if (m_encodingThread.joinable())
        m_encodingThread.join();
    if (m_encoder)
        m_encoder->Close();
}

void DataClient::Pause()
{
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    m_status = Paused;
}

int DataClient::CaptureCallback(const QueuedFrame *frame, void *context)
{
    return static_cast<DataClient *>(context)->OnFrame(frame);
}

int DataClient::OnFrame(const QueuedFrame *frame)
{
    {
        std::unique_lock<std::mutex> queueLock(m_queueLock);
        while (m_status != Stopped && m_status != NotConnected && m_queue.size() >= size_t(kWindow))
            m_queueSpace.wait_for(queueLock, 1ms);
    }
    const int status = m_status;
    if (status == Stopped || status == NotConnected || frame->width != uint32_t(m_frameWidth) ||
        frame->height != uint32_t(m_frameHeight) || !frame->pixels)
        return 0; // another size: dropped
    Frame copy;
    copy.width = frame->width;
    copy.height = frame->height;
    copy.timestamp = frame->timestamp;
    const size_t row = size_t(frame->width) * 4;
    copy.pixels.resize(row * frame->height);
    if (frame->bottomUp) {
        for (uint32_t y = 0; y < frame->height; ++y)
            std::memcpy(&copy.pixels[row * y], frame->pixels + row * (frame->height - 1 - y), row);
    } else {
        std::memcpy(copy.pixels.data(), frame->pixels, copy.pixels.size());
    }
    if (!IsConnected()) {
        std::this_thread::sleep_for(3ms);
        return 0;
    }
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_queue.push_back(std::move(copy));
    }
    m_frameQueued.notify_one();
    return 0;
}

bool DataClient::WaitForWindow()
{
    // True when the frame had to wait for an acknowledgement (it is then skipped).
    if (m_ackSerial + kWindow - 1 >= m_sentSerial)
        return false;
    const auto start = Clock::now();
    bool warned = false;
    std::unique_lock<std::mutex> lock(m_ackLock);
    while (m_ackSerial + kWindow - 1 < m_sentSerial && m_status != Stopped && m_status != NotConnected) {
        m_ackArrived.wait_for(lock, 3ms);
        if (!warned && elapsedMs(start) > 3000) {
            warned = true;
            gfLog(gLogWarn,
                  QStringLiteral("DataClient: Waiting for frame ack takes long, [AS: %1, CS: %2]...")
                      .arg(m_ackSerial.load())
                      .arg(m_sentSerial.load()));
        }
    }
    return true;
}

void DataClient::EncodingThread()
{
    logDebug(QStringLiteral("DataClient: Starting encoding thread"));
    auto reportStart = Clock::now();
    int frames = 0, skipped = 0, total = 0;
    int64_t bytes = 0;
    while (m_status != Stopped && m_status != NotConnected) {
        Frame frame;
        {
            std::unique_lock<std::mutex> queueLock(m_queueLock);
            if (m_queue.empty()) {
                m_frameQueued.wait_for(queueLock, 1ms);
                continue;
            }
            frame = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_queueSpace.notify_all();
        if (IsConnected() && m_status == Streaming) {
            ++total;
            if (WaitForWindow()) {
                ++skipped;
            } else {
                const uint32_t before = m_sentSerial;
                SendFrame(frame);
                if (m_sentSerial != before) {
                    ++frames;
                    bytes += int64_t(m_record.size()) - kRecordHeaderSize - kRecordTrailerSize;
                }
            }
        }
        const int64_t ms = elapsedMs(reportStart);
        if (ms > 10000) {
            logDebug(QStringLiteral(
                         "DataClient: Framerate over %1 second(s): %2 fps (%3 kbps) [%4 skipped/%5 total]")
                         .arg(ms / 1000)
                         .arg(frames * 1000 / ms)
                         .arg(bytes * 8 / ms)
                         .arg(skipped)
                         .arg(total));
            reportStart = Clock::now();
            frames = skipped = total = 0;
            bytes = 0;
        }
    }
    std::lock_guard<std::mutex> guard(m_queueLock);
    if (!m_queue.empty())
        logDebug(
            QStringLiteral("DataClient: Cleaning up %1 unhandled captured frames ...").arg(m_queue.size()));
    m_queue.clear();
    logDebug(QStringLiteral("DataClient: Finished encoding thread"));
}

void DataClient::SendFrame(const Frame &frame)
{
    int size = 0;
    int type = 0;
    const bool coded = m_encoder->Encode(frame.pixels.data(), m_encoded.data(), int(m_encoded.size()), &size,
                                         int(frame.width), int(frame.height), &type);
    if (!coded || size <= 0) {
        gfLog(gLogWarn, QStringLiteral("DataClient: frame %1 x %2 could not be coded, skipped")
                            .arg(frame.width)
                            .arg(frame.height));
        return;
    }
    const uint32_t serial = ++m_sentSerial;
    m_record = BuildRecord(uint8_t(m_bpp), m_codec, frame.timestamp, m_offX, m_offY, int(frame.width),
                           int(frame.height), m_encoded.data(), uint32_t(size), serial, m_layout);
    const int sent = SendAll(m_record);
    if (sent < 0)
        gfLog(gLogWarn, QStringLiteral("DataClient: frame record %1 not sent (%2)").arg(serial).arg(sent));
}

std::string DataClient::BuildRecord(uint8_t bpp, int codec, uint32_t timestamp, int offX, int offY, int width,
                                    int height, const uint8_t *payload, uint32_t payloadSize, uint32_t serial,
                                    uint8_t layout)
{
    std::string record(kRecordHeaderSize + payloadSize + kRecordTrailerSize, '\0');
    uint8_t *p = bytesOf(record);
    std::memcpy(p, "VANTUIB", 7);
    p[7] = bpp;
    p[8] = uint8_t(codec == 4 || codec == 7 ? codec : 0);
    qlp::putU32BE(p + 10, timestamp);
    const uint16_t x1 = uint16_t(offX), y1 = uint16_t(offY);
    const uint16_t x2 = uint16_t(offX + width - 1), y2 = uint16_t(offY + height - 1);
    qlp::putU16BE(p + 14, x1);
    qlp::putU16BE(p + 16, y1);
    qlp::putU16BE(p + 18, x2);
    qlp::putU16BE(p + 20, y2);
    const uint32_t raw = uint32_t(uint64_t(bpp) * uint32_t(width) * uint32_t(height) / 8);
    qlp::putU32BE(p + 22, raw);
    qlp::putU32BE(p + 26, raw + x1 + y1 + x2 + y2);
    qlp::putU32BE(p + 30, raw);
    qlp::putU32BE(p + 34, payloadSize);
    std::memcpy(p + 38, "VSMK", 4);
    qlp::putU32BE(p + 42, 20070810);
    if (payloadSize > 0)
        std::memcpy(p + kRecordHeaderSize, payload, payloadSize);
    uint8_t *t = p + kRecordHeaderSize + payloadSize;
    qlp::putU32BE(t, serial);
    t[4] = layout;
    qlp::putU16BE(t + 5, 1);
    qlp::putU16BE(t + 7, 1);
    std::memcpy(t + 36, "IBTAIL", 6);
    return record;
}

int DataClient::SendAll(const std::string &record)
{
    std::lock_guard<std::mutex> sending(m_sendLock);
    IOChannel *channel = Channel();
    const auto start = Clock::now();
    size_t sent = 0;
    while (sent < record.size()) {
        // A stopped stream or a closed connection gives the record up instead of holding its stop.
        if (!channel || !IsRunning() || m_status == Stopped || m_status == NotConnected ||
            elapsedMs(start) > m_sendLimitMs) {
            VX_SET_ERROR(this, -6528203, L"", L"");
            return -6528203;
        }
        errno = 0;
        const int n = channel->Send(record.data() + sent, int(record.size() - sent));
        if (n < 0) {
            const int code = errno > 0 ? -errno : -6528002;
            VX_SET_ERROR(this, code, L"", L"");
            return code;
        }
        sent += size_t(n);
        if (sent < record.size())
            std::this_thread::sleep_for(15ms);
    }
    return int(sent);
}

int DataClient::ParseAck(std::string &body)
{
    uint8_t serial[4];
    if (!ReadExactly(serial, sizeof serial))
        return -1;
    body.assign(reinterpret_cast<const char *>(serial), 4);
    const uint32_t value = qlp::getU32BE(serial);
    {
        // An acknowledgement of a record never sent is dropped: near the top of the serial range it
        // would wrap the window's arithmetic and stop the stream for good.
        std::lock_guard<std::mutex> guard(m_ackLock);
        if (value > m_ackSerial && value <= m_sentSerial)
            m_ackSerial = value;
    }
    m_ackArrived.notify_all();
    return 4;
}
