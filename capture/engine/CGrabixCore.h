#pragma once

#include "GrabixLibraries.h"
#include "GrabixLog.h"
#include "GrabixRect.h"
#include "GrabixTypes.h"

#include "platform/DesktopDuplication.h"
#include "platform/ScreenReader.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

struct SwsContext;

// The capture engine: one capture thread that grabs the screen at a paced rate, finds the changed
// rectangles and hands each to the frame callback with a pointer into its own frame buffer.
// Setters, Open, Start, Pause, Resume, Stop and Close belong to the owner's thread; sizes and
// buffers change only in Open and Close, which stop the thread first.
class CGrabixCore : public CFrameBufferBase
{
public:
    CGrabixCore();
    ~CGrabixCore() override;
    CGrabixCore(const CGrabixCore &) = delete;
    CGrabixCore &operator=(const CGrabixCore &) = delete;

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

    void SetTimestampProvider(GrabixTimestampProvider *provider) { mvTimestampProvider = provider; }

    // Open's own failure: the source to capture has no pixels.
    static const int kEmptySource = -3;

private:
    struct Surface
    {
        std::vector<std::uint8_t> pixels;
        int width = 0;
        int height = 0;
        int stride = 0;
        int bits = 32;
        void make(int w, int h, int bitCount, int rowPixels);
        std::uint8_t *row(int y) { return pixels.data() + std::size_t(y) * stride; }
    };

    int CreateSurfaces();
    bool InitD3D();
    void ReleaseSurfaces();
    bool GrabFullScreen();
    bool GrabHookFrame(int *hookResult);
    int GrabDuplicated();
    bool GrabByScreenRead();
    bool KeepLastScreenRead();
    bool ScreenReadIsRecent() const;
    bool FrameIsScreenAlone() const;
    QRect SourceArea() const;
    void GrabRect(const GrabixRect &rect);
    bool CopyScreenToSurface(Surface *target);
    void CopyToCurrent(const Surface &source);
    void StretchToCurrent(const Surface &source);
    void Rescale(const Surface &source, Surface *target, int mode);
    bool DrawCursor(Surface *target, bool save);
    bool UndrawCursor(Surface *target);
    bool FillOverlay(Surface *target);
    void PredictionScreenChange(DirtyRectList *list);
    std::uint32_t ReadProbePixel(int x, int y);
    void DirtyScan(DirtyRectList *list);

    void CapFunc();
    bool GrabFrame();
    int SendImageBlock(const DirtyRectList &list);
    int IBCallBack(int left, int top, int right, int bottom, int blockNumber, int blockCount);
    void PaceFrame();
    bool WaitForCursorMove(int ms);
    void StopThread();
    bool Paused() const { return mvState.load() == 2; }
    std::uint32_t Now() const { return mvClock(); }

    GrabixLog mvLog;
    VanscaleLibrary mvVanscale;

    GrabixFrameCallback mvCallback = nullptr;
    void *mvUser = nullptr;
    std::uint32_t mvFrameTimestamp = 0;
    GrabixTimestampProvider *mvTimestampProvider = nullptr;

    std::thread mvThread;
    std::atomic<bool> mvThreadDone{true};
    std::atomic<int> mvState{0};
    bool mvOpened = false;

    int mvOutWidth = 0, mvOutHeight = 0;
    unsigned short mvOutBits = 32;
    int mvScreenBytes = 4;
    int mvSourceWidth = 0, mvSourceHeight = 0;
    unsigned short mvScreenBits = 32;
    int mvSourceX = 0, mvSourceY = 0;
    double mvScaleX = 1.0, mvScaleY = 1.0;
    int mvRowLength = 0;

    int mvMaxFps = 30;
    int mvRotation = 0;
    int mvScreenIndex = 0;
    int mvCaptureIndex = 0;
    int mvMaxFrameTime = 250;
    int mvRectDist = 32;
    int mvColorFormat = GRABIX_RGB32_MASKS;
    int mvCursorInterval = 14;
    unsigned char mvCursorMode = 0;
    unsigned char mvRGB565 = 0;
    double mvCursorScale = 1.0;
    unsigned char mvSourceSizeFromWindow = 1;
    unsigned char mvSwapSourceSize = 0;
    GrabixWindow mvCaptureWindow = 0;
    int mvNoPrintWindow = 0;
    std::uint32_t mvRasterOp = GRABIX_SRCCOPY;

    std::function<std::uint32_t()> mvClock;
    std::uint32_t mvLastChangeTime = 0;
    std::uint32_t mvFrameStartTime = 0;
    std::uint32_t mvLastDeliveryTime = 0;
    std::atomic<std::uint32_t> mvFirstCaptureTime{0};
    int mvCaptureDuration = 0;

    int mvChangedPixels = 0;
    int mvChangedRun = 0;
    int mvStaticRun = 0;
    int mvFrameSlot = 0;

    std::atomic<bool> mvCursorMoved{false};
    bool mvReversed = false;
    std::atomic<bool> mvRefreshRequested{false};
    bool mvRefreshing = false;
    std::atomic<bool> mvClearRequested{true};
    bool mvClear = true;
    bool mvFullGrabAlways = true;
    bool mvSameSize = false;
    bool mvRescalerChosen = false;
    bool mvDeliverScaled = false;
    bool mvGotHookFrame = false;
    // The previous frame is the last screen read as it came (no cursor or overlay drawn into it), so
    // a screen that has not changed since makes the same frame again; this pass may rely on that
    // when the previous one left it so.
    bool mvFrameIsLastRead = false;
    bool mvMayKeepLastRead = false;
    // This pass kept the last read: the screen had not changed, nothing was copied or scanned.
    bool mvKeptLastRead = false;
    // When (frame start time) the screen was last read whole.
    std::uint32_t mvScreenReadTime = 0;
    std::uint32_t mvHookFrameTime = 0;
    std::unique_ptr<GrabixRect> mvCursorRect;
    std::atomic<int> mvLastCursorX{0}, mvLastCursorY{0};

    Surface mvPrevious, mvCurrent, mvSource, mvConversion, mvScaled, mvHook, mvCursorSave;
    bool mvHaveSource = false, mvHaveConversion = false, mvHaveScaled = false;
    int mvHookFormat = 0;
    int mvOverlayX = 0, mvOverlayY = 0;
    std::vector<std::uint8_t> mvNV12;
    HookletFrame mvHookFrame{};
    bool mvHookOpened = false;

    std::unique_ptr<platform::ScreenReader> mvReader;
    std::unique_ptr<platform::DesktopDuplicator> mvDuplicator;
    bool mvDuplicatorActive = false;
    bool mvD3DReady = false;
    bool mvCompositionOn = false;
    SwsContext *mvStretch = nullptr;

    std::vector<std::vector<std::uint32_t>> mvProbes;
    int mvProbeWidth = 0, mvProbeHeight = 0;
    int mvProbePhase = 0;
};
