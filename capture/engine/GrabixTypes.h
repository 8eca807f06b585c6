#pragma once

#include <cstdint>

// Identifies a window to capture instead of a display; 0 means the desktop.
typedef std::uint64_t GrabixWindow;

enum GrabixColorFormat
{
    GRABIX_RGB555 = 1,
    GRABIX_RGB565 = 2,
    GRABIX_RGB32_MASKS = 3,
    GRABIX_RGB32 = 4,
    GRABIX_RGB32_PLAIN = 5,
    GRABIX_AS_IS = 6,
    GRABIX_RGB24 = 7,
    GRABIX_NV12 = 8
};

// Raster operations of screen reads; every one copies here.
const std::uint32_t GRABIX_SRCCOPY = 0x00CC0020;
const std::uint32_t GRABIX_CAPTUREBLT = 0x40000000;

// One changed rectangle of a frame, as handed to the frame callback.
struct GrabixImageBlock
{
    unsigned char *data; // the whole frame buffer, top row first
    int elapsed;
    int size;
    int width;
    int height;
    int left, top, right, bottom; // inclusive; all -1 when nothing changed
    unsigned char refreshing;
    unsigned char whole;
    unsigned char reversed;
    int rotation;
    unsigned short blockNumber;
    unsigned short blockCount;
    int colorFormat;
    int captureDuration;
};

// Runs on the engine's capture thread; a negative result asks for the next frame whole.
typedef int (*GrabixFrameCallback)(const GrabixImageBlock *block, void *user, unsigned int timestamp);

class GrabixTimestampProvider
{
public:
    virtual ~GrabixTimestampProvider() = default;
    virtual std::uint64_t GetTimestamp() = 0;
};

// The engine's interface; the bodies here do nothing.
class CFrameBufferBase
{
public:
    virtual void SetCursorMode(unsigned char) {}
    virtual void SetScreenCapture(int) {}
    virtual void SetCaptureWindow(GrabixWindow, int) {}
    virtual void SetRasterOp(std::uint32_t) {}
    virtual void SetRotation(unsigned int) {}
    virtual void GetWindowSize(int *, int *) {}
    virtual void GetWindowBitCount(unsigned short *) {}
    virtual void SetMaxFPS(int) {}
    virtual int SetMaxMouseFPS(int) { return 0; }
    virtual void SetColorFormat(int) {}
    virtual void SetRectDist(int) {}
    virtual void SetMaxFrameTime(int) {}
    virtual void SetSourceSizeFromWindow(unsigned char) {}
    virtual void SetSwapSourceSize(unsigned char) {}
    virtual int Open(GrabixFrameCallback, void *, int, int) { return 0; }
    virtual void GetFrameBufSize(int *, int *) {}
    virtual int WaitForFirstFrame() { return 0; }
    virtual bool Start() { return true; }
    virtual void RefreshScreen() {}
    virtual void Pause() {}
    virtual void Resume() {}
    virtual int GetState() { return 0; }
    virtual void SetCursorScale(double) {}
    virtual void NotifyCursorPosition(const int *) {}
    virtual void Stop() {}
    virtual void Close() {}
    virtual ~CFrameBufferBase() = default;
    virtual void SetBitCount(unsigned short) {}
    virtual void SetRGB565(unsigned char) {}
};
