#pragma once

#include <cstdint>

class TVKTimestampProvider;

// One captured frame as the capture engine hands it to the data connection: 32-bit pixels, width
// × height × 4 bytes, owned by the engine for the duration of the call.
#pragma pack(push, 1)
struct QueuedFrame
{
    unsigned char *pixels;
    std::uint8_t bottomUp;
    std::uint32_t timestamp;
    std::uint32_t byteSize;
    std::uint32_t width;
    std::uint32_t height;
};
#pragma pack(pop)

// Runs on the engine's capture thread; the result is only a status.
using CaptureFrameCallback = int (*)(const QueuedFrame *frame, void *context);

// A screen-capture source of the mirroring data connection. Its owner never calls it from two
// threads at once; only the frame callback runs on the engine's own thread.
class CaptureEngine
{
public:
    virtual ~CaptureEngine() = default;
    // Prepares capture of a display; the result of the last engine call.
    virtual int Init(int screen, bool swapSize) = 0;
    // A TVKCapturingEngineType value: 2 basic, 3 advanced; others change nothing.
    virtual void SetCaptureMode(int type) = 0;
    // Stops a running capture first.
    virtual void SetFrameCallback(CaptureFrameCallback callback, void *context, int width, int height) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void GetWindowSize(int *width, int *height) = 0;
    virtual int GetBitCount() = 0;
    // Not owned; null: frames carry the Button clock's time.
    virtual void SetTimestampProvider(TVKTimestampProvider *provider) = 0;
};
