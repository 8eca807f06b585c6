#pragma once

#include "GrabixTypes.h"

#include <memory>

class CGrabixCore;

// The engine as its users see it: every operation goes to one engine core of its own.
class CGrabix : public CFrameBufferBase
{
public:
    CGrabix();
    ~CGrabix() override;
    CGrabix(const CGrabix &) = delete;
    CGrabix &operator=(const CGrabix &) = delete;

    // Read once per captured frame; not owned.
    void SetTimestampProvider(GrabixTimestampProvider *provider);

    void SetCursorMode(unsigned char mode) override;
    void SetScreenCapture(int index) override;
    void SetCaptureWindow(GrabixWindow window, int noPrintWindow) override;
    void SetRasterOp(std::uint32_t code) override;
    void SetRotation(unsigned int rotation) override;
    void GetWindowSize(int *width, int *height) override;
    void GetWindowBitCount(unsigned short *bits) override;
    void SetMaxFPS(int rate) override;
    int SetMaxMouseFPS(int rate) override;
    void SetColorFormat(int code) override;
    void SetRectDist(int rows) override;
    void SetMaxFrameTime(int ms) override;
    void SetSourceSizeFromWindow(unsigned char on) override;
    void SetSwapSourceSize(unsigned char on) override;
    int Open(GrabixFrameCallback callback, void *user, int width, int height) override;
    void GetFrameBufSize(int *a, int *b) override;
    int WaitForFirstFrame() override;
    bool Start() override;
    void RefreshScreen() override;
    void Pause() override;
    void Resume() override;
    int GetState() override;
    void SetCursorScale(double scale) override;
    void NotifyCursorPosition(const int *position) override;
    void Stop() override;
    void Close() override;
    void SetBitCount(unsigned short bits) override;
    void SetRGB565(unsigned char on) override;

private:
    std::unique_ptr<CGrabixCore> mvCore;
};
