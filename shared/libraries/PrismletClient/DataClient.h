#pragma once

#include "CaptureEngine.h"
#include "H264VideoEncoder.h"
#include "ProtocolBase.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class VideoEncoder;

// Forwards the H.264 encoder's lines to the program log.
class DataClientVideoEncoderLogger : public H264VideoEncoderLogger2ICLogger
{
};

// The data connection of the QLP mirroring protocol: it captures the screen, codes each frame as
// JPEG (codec 4) or H.264 (codec 7), wraps it in a frame record aimed into the receiver's frame
// buffer and sends it, with at most kWindow records unacknowledged.
//
// Threads: the session's thread configures, starts and stops; the capture engine's thread queues
// frames; the encoding thread codes and sends them; the network thread reads acknowledgements.
class DataClient : public ProtocolBase
{
public:
    static constexpr int kWindow = 4;
    static constexpr int kRecordHeaderSize = 46;
    static constexpr int kRecordTrailerSize = 42;
    enum Status
    {
        Stopped = 0,
        Streaming = 1,
        Paused = 2,
        NotConnected = 200
    };

    DataClient();
    // Captures through the given engine instead of one of its own (tests).
    explicit DataClient(std::unique_ptr<CaptureEngine> engine);
    ~DataClient() override;

    int OpenConnect(bool noDispatcher) override;
    int CloseConnect() override;

    // The 32-byte "SenderId" packet with the command connection's key.
    int SendSenderId(const uint8_t key[4]);
    // Opens the connection again; with a key, its "SenderId" packet goes out before any frame record.
    int ReConnectWithSenderId(const uint8_t *key);
    // The status when the channel is connected, else 200.
    int GetStatus();
    // Aims the frame into the receiver's frame buffer and makes the encoder. Does nothing while
    // configured. -1 for an unknown codec or a size of 0 or below.
    int Configure(int screen, int clientWidth, int clientHeight, int deviceWidth, int deviceHeight, int bpp,
                  uint8_t layout, int codec, uint8_t resize, int scale, int overscanX, int overscanY,
                  int rotation);
    int Start(bool resetSerials);
    void StopEncoding();
    // Frames are taken and dropped until the next Start; the encoding thread is kept for it to join.
    void Pause();
    void Clear() { m_configured = false; }
    void SetCaptureEngineType(int type);
    void SetTimestampProvider(TVKTimestampProvider *provider);

    // Results of the aiming, for the log and tests.
    int FrameWidth() const { return m_frameWidth; }
    int FrameHeight() const { return m_frameHeight; }
    int OffsetX() const { return m_offX; }
    int OffsetY() const { return m_offY; }
    uint32_t AcknowledgedSerial() const { return m_ackSerial; }
    uint32_t SentSerial() const { return m_sentSerial; }
    // How long a frame record may take to leave (30000 ms).
    void SetSendLimitMs(int ms) { m_sendLimitMs = ms; }

    // Builds one frame record around an encoded frame (pure; tests check it byte by byte).
    static std::string BuildRecord(uint8_t bpp, int codec, uint32_t timestamp, int offX, int offY, int width,
                                   int height, const uint8_t *payload, uint32_t payloadSize, uint32_t serial,
                                   uint8_t layout);

protected:
    void OnDisconnected() override;

private:
    struct Frame
    {
        std::vector<uint8_t> pixels;
        uint32_t timestamp = 0;
        uint32_t width = 0;
        uint32_t height = 0;
    };

    static int CaptureCallback(const QueuedFrame *frame, void *context);
    int OnFrame(const QueuedFrame *frame);
    bool Aim(int scale);
    void EncodingThread();
    bool WaitForWindow();
    void SendFrame(const Frame &frame);
    int SendAll(const std::string &record);
    int ParseAck(std::string &body);

    std::recursive_mutex m_dataLock;
    std::mutex m_sendLock; // one frame record, or a reconnect with its SenderId, at a time
    std::atomic<int> m_status{NotConnected};
    std::atomic<uint32_t> m_ackSerial{0};
    std::atomic<uint32_t> m_sentSerial{0};
    std::atomic<bool> m_configured{false};
    std::atomic<int> m_sendLimitMs{30000};

    std::mutex m_queueLock;
    std::condition_variable m_frameQueued;
    std::condition_variable m_queueSpace;
    std::deque<Frame> m_queue;
    std::mutex m_ackLock;
    std::condition_variable m_ackArrived;

    // Set on the session's thread while the encoding thread is stopped.
    uint8_t m_layout = 0;
    int m_codec = 4;
    int m_screen = 0;
    int m_clientWidth = 0, m_clientHeight = 0;
    int m_bpp = 32;
    uint8_t m_resize = 0;
    int m_frameWidth = 0, m_frameHeight = 0;
    int m_offX = 0, m_offY = 0;
    int m_deviceWidth = 0, m_deviceHeight = 0;
    int m_overscanX = 0, m_overscanY = 0;
    std::vector<uint8_t> m_encoded;
    std::string m_record;

    std::unique_ptr<CaptureEngine> m_engine;
    std::unique_ptr<VideoEncoder> m_encoder;
    std::thread m_encodingThread;
};
