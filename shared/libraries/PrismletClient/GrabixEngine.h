#pragma once

#include "CaptureEngine.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CGrabix;
struct GrabixImageBlock;

// The capture source on one capture engine of its own: it sets the engine up for the mirroring
// client (cursor drawn in, 30 frames per second) and turns its frames into QueuedFrame records.
class GrabixEngine : public CaptureEngine
{
public:
    GrabixEngine();
    ~GrabixEngine() override;

    int Init(int screen, bool swapSize) override;
    void SetCaptureMode(int type) override;
    void SetFrameCallback(CaptureFrameCallback callback, void *context, int width, int height) override;
    void Start() override;
    void Stop() override;
    void GetWindowSize(int *width, int *height) override;
    int GetBitCount() override;
    void SetTimestampProvider(TVKTimestampProvider *provider) override { mvProvider = provider; }

    bool IsCapturing() const { return mvCapturing; }

private:
    static int mfFrameAdapter(const GrabixImageBlock *block, void *user, unsigned int timestamp);

    std::unique_ptr<CGrabix> mvEngine;
    std::atomic<TVKTimestampProvider *> mvProvider{nullptr};
    std::atomic<CaptureFrameCallback> mvCallback{nullptr};
    std::atomic<void *> mvContext{nullptr};
    int mvWidth = 0;
    int mvHeight = 0;
    std::uint16_t mvBitCount = 0;
    bool mvCapturing = false;
};
