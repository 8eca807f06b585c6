#include "CGrabixCore.h"

#include "GrabixDisplays.h"
#include "GrabixPixels.h"
#include "GrabixPlatform.h"
#include "GrabixSettings.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Engines alive in the process (changed on owner threads only): the first installs the hook
// library, the last uninstalls it.
int sgLiveEngines = 0;

void sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

void CGrabixCore::Surface::make(int w, int h, int bitCount, int rowPixels)
{
    width = w;
    height = h;
    bits = bitCount;
    stride = rowPixels * bitCount / 8;
    pixels.assign(std::size_t(stride) * std::size_t(std::max(h, 0)), 0);
}

CGrabixCore::CGrabixCore()
{
    mvLog.Open("Grabix.log");
    if (mvVanscale.Load() && mvVanscale.Entry())
        mvLog.Write("VantuScale Library loaded.");
    else
        mvLog.Write("VantuScale Library not found.");
    if (sgLiveEngines == 0) {
        if (InstallHooklet())
            mvLog.Write("QZE ibrary installed.");
        else
            mvLog.Write("QZE Library not found.");
    }
    ++sgLiveEngines;
    mvHookFrame.magic = 0x00010001;
    mvLog.Write("Initialized.");
}

CGrabixCore::~CGrabixCore()
{
    Stop();
    ReleaseSurfaces();
    mvLog.Write("Close.");
    mvVanscale.Free();
    if (--sgLiveEngines == 0)
        UninstallHooklet();
    sws_freeContext(mvStretch);
    mvLog.Close();
}

void CGrabixCore::SetCursorMode(unsigned char mode)
{
    mvCursorMode = mode;
    mvLog.Write("SetCursorMode %d.", mode);
}

void CGrabixCore::SetScreenCapture(int index)
{
    mvScreenIndex = index;
    mvLog.Write("SetScreenCapture %d.", index);
}

void CGrabixCore::SetCaptureWindow(GrabixWindow window, int noPrintWindow)
{
    mvCaptureWindow = window;
    mvNoPrintWindow = noPrintWindow;
}

void CGrabixCore::SetRasterOp(std::uint32_t code)
{
    mvRasterOp = code;
}

void CGrabixCore::SetRotation(unsigned int rotation)
{
    mvRotation = rotation > 4 ? 0 : int(rotation);
    mvLog.Write("SetRotation %d.", mvRotation);
}

void CGrabixCore::GetWindowSize(int *width, int *height)
{
    GetSourceSize(mvScreenIndex, mvCaptureWindow, width, height);
    if (mvRotation == 1 || mvRotation == 3 || mvRotation == 4)
        std::swap(*width, *height);
    mvLog.Write("GetWindowSize Width=%d Height=%d.", *width, *height);
}

void CGrabixCore::GetWindowBitCount(unsigned short *bits)
{
    *bits = static_cast<unsigned short>(GetSourceBitCount(mvScreenIndex));
    mvLog.Write("GetWindowBitCount BitCount=%d.", *bits);
}

void CGrabixCore::SetMaxFPS(int rate)
{
    mvMaxFps = std::max(rate, 1);
    mvLog.Write("SetMaxFPS %d.", mvMaxFps);
}

int CGrabixCore::SetMaxMouseFPS(int rate)
{
    mvLog.Write("SetMaxMouseFPS %d", rate);
    rate = std::clamp(rate, 1, 70);
    mvCursorInterval = 1000 / rate;
    return mvCursorInterval;
}

void CGrabixCore::SetColorFormat(int code)
{
    mvColorFormat = code;
    if (code == GRABIX_RGB555 || code == GRABIX_RGB565) {
        mvOutBits = 16;
        mvRGB565 = code == GRABIX_RGB565;
    } else if (code == 3 || code == 4 || code == 5 || code == 7 || code == 8) {
        mvOutBits = 32;
    }
    mvLog.Write("SetColorFormat ColorFormat=%d BitCount=%d RGB565=%d.", mvColorFormat, mvOutBits, mvRGB565);
}

void CGrabixCore::SetRectDist(int rows)
{
    mvRectDist = rows;
    mvLog.Write("SetRectDist %d.", rows);
}

void CGrabixCore::SetMaxFrameTime(int ms)
{
    mvMaxFrameTime = ms;
    mvLog.Write("SetMaxFrameTime %d.", ms);
}

void CGrabixCore::SetSourceSizeFromWindow(unsigned char on)
{
    mvSourceSizeFromWindow = on;
}

void CGrabixCore::SetSwapSourceSize(unsigned char on)
{
    mvSwapSourceSize = on;
}

void CGrabixCore::SetBitCount(unsigned short bits)
{
    switch (bits) {
    case 12:
        mvColorFormat = GRABIX_NV12;
        mvOutBits = 32;
        break;
    case 16:
        mvColorFormat = mvRGB565 ? GRABIX_RGB565 : GRABIX_RGB555;
        mvOutBits = 16;
        break;
    case 24:
        mvColorFormat = GRABIX_RGB24;
        mvOutBits = 32;
        break;
    case 32:
        mvColorFormat = GRABIX_RGB32;
        mvOutBits = 32;
        break;
    default:
        break;
    }
    mvLog.Write("SetBitCount ColorFormat=%d BitCount=%d RGB565=%d.", mvColorFormat, mvOutBits, mvRGB565);
}

void CGrabixCore::SetRGB565(unsigned char on)
{
    mvRGB565 = on;
    if (mvOutBits == 16)
        mvColorFormat = on ? GRABIX_RGB565 : GRABIX_RGB555;
    mvLog.Write("SetBitCount ColorFormat=%d BitCount=%d RGB565=%d.", mvColorFormat, mvOutBits, mvRGB565);
}

void CGrabixCore::SetCursorScale(double scale)
{
    mvCursorScale = scale;
    mvLog.Write("SetCursorScale %1.2f.", scale);
}

void CGrabixCore::NotifyCursorPosition(const int *position)
{
    if (position[0] != mvLastCursorX.load() || position[1] != mvLastCursorY.load()) {
        mvLastCursorX = position[0];
        mvLastCursorY = position[1];
        mvCursorMoved = true;
    }
}

int CGrabixCore::Open(GrabixFrameCallback callback, void *user, int width, int height)
{
    Close();
    int requestedWidth = width, requestedHeight = height;
    if (mvRotation == 1 || mvRotation == 3)
        std::swap(requestedWidth, requestedHeight);
    else if (mvRotation == 4)
        requestedWidth = requestedHeight = 0; // the source's own size
    mvCallback = callback;
    mvUser = user;
    if (mvSourceSizeFromWindow) {
        mvSourceWidth = mvSourceHeight = 0;
        GetSourceSize(mvScreenIndex, mvCaptureWindow, &mvSourceWidth, &mvSourceHeight);
        if (mvSwapSourceSize)
            std::swap(mvSourceWidth, mvSourceHeight);
    } else {
        mvSourceWidth = width;
        mvSourceHeight = height;
    }
    mvSourceX = mvSourceY = 0;
    GetSourceOrigin(mvScreenIndex, mvCaptureWindow, &mvSourceX, &mvSourceY);
    GetWindowBitCount(&mvScreenBits);
    mvLog.Write("GetWindow W:%d H:%d B:%d X:%d Y:%d.", mvSourceWidth, mvSourceHeight, mvScreenBits, mvSourceX,
                mvSourceY);
    mvScreenBytes = mvScreenBits / 8;
    if (mvSourceWidth < 1 || mvSourceHeight < 1) {
        mvLog.Write("Open failed: empty source W:%d H:%d.", mvSourceWidth, mvSourceHeight);
        return kEmptySource;
    }
    mvOutWidth = requestedWidth > 0 ? requestedWidth : mvSourceWidth;
    mvOutHeight = requestedHeight > 0 ? requestedHeight : mvSourceHeight;
    mvScaleX = double(requestedWidth) / mvSourceWidth;
    mvScaleY = double(requestedHeight) / mvSourceHeight;
    if (requestedWidth <= 0 || requestedHeight <= 0)
        mvScaleX = mvScaleY = 1.0;
    mvRowLength = ((mvOutBits / 8 * mvOutWidth + 3) / 4) * 32 / mvOutBits;
    if (mvCursorMode) {
        mvCursorRect.reset(new GrabixRect{0, 0, 0, 0});
        mvLastCursorX = 0;
        mvLastCursorY = 0;
    }
    mvSameSize = mvOutWidth == mvSourceWidth && mvOutHeight == mvSourceHeight;
    mvRescalerChosen = false;
    mvLog.Write("Open W:%d H:%d SS:%d S:%f:%f R:%d.", width, height, mvSameSize, mvScaleX, mvScaleY,
                mvRotation);
    const int result = CreateSurfaces();
    mvOpened = result == 0;
    return result;
}

void CGrabixCore::GetFrameBufSize(int *a, int *b)
{
    // Rotation 4 reports nothing: the caller keeps what it had.
    if (mvRotation == 1 || mvRotation == 3) {
        *a = mvOutHeight;
        *b = mvRowLength;
    } else if (mvRotation != 4) {
        *a = mvRowLength;
        *b = mvOutHeight;
    }
    mvLog.Write("GetFrameBufSize Width=%d Height=%d.", *a, *b);
}

int CGrabixCore::WaitForFirstFrame()
{
    for (int i = 0; i < 100 && mvFirstCaptureTime.load() == 0; ++i)
        sleepMs(1);
    return int(mvFirstCaptureTime.load());
}

bool CGrabixCore::Start()
{
    if (!mvOpened)
        return false;
    if (mvState.load() == 1)
        return true;
    StopThread();
    mvLastChangeTime = mvFrameStartTime = mvLastDeliveryTime = 0;
    mvFirstCaptureTime = 0;
    HookletStart();
    mvState = 1;
    mvThreadDone = false;
    try {
        mvThread = std::thread(&CGrabixCore::CapFunc, this);
    } catch (const std::system_error &) {
        mvThreadDone = true;
        mvState = 0;
        return false;
    }
    return true;
}

void CGrabixCore::RefreshScreen()
{
    mvRefreshRequested = true;
    mvLog.Write("Set RefreshScreen.");
}

void CGrabixCore::Pause()
{
    mvState = 2;
    HookletStop();
    mvLog.Write("Set Pause.");
}

void CGrabixCore::Resume()
{
    mvState = 1;
    HookletStart();
    mvLog.Write("Resume.");
}

int CGrabixCore::GetState()
{
    return mvState.load();
}

void CGrabixCore::Stop()
{
    mvState = 0;
    mvLog.Write("Set Stop.");
    StopThread();
    HookletStop();
}

void CGrabixCore::Close()
{
    Stop();
    ReleaseSurfaces();
    mvCursorRect.reset();
    mvOpened = false;
    mvLog.Write("Close.");
}

void CGrabixCore::StopThread()
{
    if (!mvThread.joinable())
        return;
    mvState = 0;
    if (mvThread.get_id() == std::this_thread::get_id())
        return; // asked from the callback: the thread ends on its own and is joined later
    for (int i = 0; i < 75 && !mvThreadDone.load(); ++i)
        sleepMs(100);
    if (!mvThreadDone.load())
        mvLog.Write("Capture thread still running after 7500 ms; waiting for it.");
    mvThread.join();
}

// ---- capture thread -------------------------------------------------------------------------

void CGrabixCore::CapFunc()
{
    while (mvState.load() != 0) {
        mvLog.Write("CapFunc:Start capture process.");
        if (Paused() && !mvRefreshRequested.load()) {
            sleepMs(100);
            continue;
        }
        mvCaptureDuration = -1;
        mvFrameStartTime = Now();
        if (mvTimestampProvider)
            mvFrameTimestamp = std::uint32_t(mvTimestampProvider->GetTimestamp());
        if (mvFirstCaptureTime.load() == 0)
            mvFirstCaptureTime = mvFrameStartTime;
        mvMayKeepLastRead = mvFrameIsLastRead;
        mvFrameIsLastRead = mvKeptLastRead = false;
        if (mvCursorMoved.load() && mvCursorMode) {
            mvCursorMoved = false;
            mvCurrent.pixels = mvPrevious.pixels;
            UndrawCursor(&mvCurrent);
            mvLog.Write("CapFunc:UndrawCursor.");
            DrawCursor(&mvCurrent, true);
            mvLog.Write("CapFunc:DrawCursor.");
        } else {
            const bool refresh = mvRefreshRequested.exchange(false);
            const bool clear = mvClearRequested.exchange(false);
            mvRefreshing = mvRefreshing || refresh;
            mvClear = mvClear || clear;
            if (!GrabFrame()) {
                mvLog.Write("Capture error!");
                // Failing grabs must not spin: wait one frame slot before the next try.
                sleepMs(1000 / mvMaxFps);
                continue;
            }
        }
        if (mvCaptureDuration < 0)
            mvCaptureDuration = int(Now() - mvFrameStartTime);
        DirtyRectList list;
        DirtyScan(&list);
        if (list.Count() > 0) {
            if (!mvRefreshing && !mvClear)
                mvDeliverScaled = false;
            if (mvFullGrabAlways)
                std::swap(mvPrevious.pixels, mvCurrent.pixels);
            else
                mvPrevious.pixels = mvCurrent.pixels;
        }
        if (!mvDuplicatorActive && mvRescalerChosen && mvOutWidth <= mvSourceWidth &&
            mvOutHeight < mvSourceHeight && (mvRefreshing || mvClear) && !mvGotHookFrame &&
            mvColorFormat != GRABIX_NV12) {
            Rescale(mvConversion, &mvScaled, 8);
            mvDeliverScaled = true;
        }
        if (SendImageBlock(list) == 0)
            break;
        PaceFrame();
    }
    mvThreadDone = true;
}

bool CGrabixCore::GrabFrame()
{
    // With composition on every probe reads nothing, so prediction would lose updates.
    const bool predict = !mvRefreshing && !mvClear && !mvFullGrabAlways && mvSameSize && !mvCompositionOn;
    if (!predict) {
        const bool ok = GrabFullScreen();
        mvLog.Write("GrabFullScreen. ret=%d", ok);
        return ok;
    }
    DirtyRectList predicted;
    PredictionScreenChange(&predicted);
    mvLog.Write("PredictionScreenChange.");
    if (mvCursorMode) {
        UndrawCursor(&mvCurrent);
        mvLog.Write("UndrawCursor.");
    }
    for (const GrabixRect &rect : predicted.Rects()) {
        mvLog.Write("GrabRect %d %d %d %d.", rect.left, rect.right, rect.top, rect.bottom);
        GrabRect(rect);
    }
    if (mvCursorMode)
        DrawCursor(&mvCurrent, true);
    mvLog.Write("DrawCursor.");
    return true;
}

int CGrabixCore::SendImageBlock(const DirtyRectList &list)
{
    mvChangedPixels = 0;
    int result = 1;
    if (mvLastDeliveryTime == 0)
        mvLastDeliveryTime = mvFrameStartTime;
    if (list.Count() == 0 && !Paused()) {
        result = IBCallBack(-1, -1, -1, -1, 1, 1);
    } else if (mvClear || mvRefreshing) {
        result = IBCallBack(0, 0, mvOutWidth - 1, mvOutHeight - 1, 1, 1);
        mvChangedPixels += mvOutWidth * mvOutHeight;
        mvClear = mvRefreshing = false;
    } else {
        int number = 1;
        for (const GrabixRect &r : list.Rects()) {
            const GrabixRect w{r.left > 0 ? r.left - 1 : r.left, r.top > 0 ? r.top - 1 : r.top,
                               r.right < mvOutWidth - 1 ? r.right + 1 : r.right,
                               r.bottom < mvOutHeight - 1 ? r.bottom + 1 : r.bottom};
            result = IBCallBack(w.left, w.top, w.right, w.bottom, number++, list.Count());
            if (result == 0)
                return 0;
            if (result == 2)
                return mvState.load();
            mvChangedPixels += (w.right - w.left + 1) * (w.bottom - w.top + 1);
        }
    }
    mvLog.Write("SendImageBlock:size:%d Clear:%d Refreshing:%d", list.Count(), mvClear, mvRefreshing);
    return result != 0 ? mvState.load() : 0;
}

int CGrabixCore::IBCallBack(int left, int top, int right, int bottom, int blockNumber, int blockCount)
{
    GrabixImageBlock block{};
    const bool turned = mvRotation == 1 || mvRotation == 3;
    block.width = turned ? mvOutHeight : mvOutWidth;
    block.height = turned ? mvOutWidth : mvOutHeight;
    GrabixRect rect{-1, -1, -1, -1};
    if (left >= 0) {
        const std::uint32_t frameTime = mvGotHookFrame ? mvHookFrameTime : mvFrameStartTime;
        if (std::int32_t(frameTime - mvLastDeliveryTime) > 0) {
            block.elapsed = int(frameTime - mvLastDeliveryTime);
            mvLastDeliveryTime = frameTime;
        }
        rect = GrabixRotateRect({left, top, right, bottom}, mvRotation, mvOutWidth, mvOutHeight);
    }
    block.left = rect.left;
    block.top = rect.top;
    block.right = rect.right;
    block.bottom = rect.bottom;
    if (mvColorFormat == GRABIX_NV12) {
        block.data = mvNV12.data();
        block.size = int(std::int64_t(mvOutWidth) * mvOutHeight * 3 / 2);
    } else {
        block.data = mvDeliverScaled ? mvScaled.pixels.data() : mvPrevious.pixels.data();
        block.size = (rect.right - rect.left + 1) * (rect.bottom - rect.top + 1) * mvOutBits / 8;
    }
    block.refreshing = mvRefreshing;
    block.whole = mvClear || mvRefreshing;
    block.reversed = mvReversed;
    block.rotation = mvRotation;
    block.blockNumber = static_cast<unsigned short>(blockNumber);
    block.blockCount = static_cast<unsigned short>(blockCount);
    block.colorFormat = mvColorFormat;
    block.captureDuration = mvCaptureDuration;
    const int state = mvState.load();
    if (state == 0)
        return 0;
    if (state == 2 && !mvRefreshing)
        return 2;
    mvLog.Write("IBCallBack (T:%d B:%d L:%d R:%d) R:%d T:%d R:%d C:%d CT:%d IBN:%d/%d.", block.top,
                block.bottom, block.left, block.right, mvRotation, block.elapsed, block.refreshing,
                block.whole, block.captureDuration, blockNumber, blockCount);
    if (mvCallback && mvCallback(&block, mvUser, mvFrameTimestamp) < 0)
        mvClearRequested = true;
    return 1;
}

void CGrabixCore::PaceFrame()
{
    const int elapsed = int(Now() - mvFrameStartTime);
    if (mvLastChangeTime == 0)
        mvLastChangeTime = mvFrameStartTime;
    const int slot = GrabixSlotLength(mvFrameSlot, mvMaxFps);
    mvFrameSlot = mvFrameSlot + 1 >= mvMaxFps ? 0 : mvFrameSlot + 1;
    const int quiet = int(mvFrameStartTime - mvLastChangeTime);
    mvLog.Write("FRAME TIME:min:%d max:%d frame:%d stop:%d DC:%d SC:%d", slot, mvMaxFrameTime, elapsed, quiet,
                mvChangedRun, mvStaticRun);
    int wait;
    if (quiet == 0) {
        wait = std::max(slot, mvCursorInterval) - elapsed;
    } else {
        mvLog.Write("FRAME TIME: Screen no change in %dms.", quiet);
        wait = quiet < 100 ? 15 - elapsed : quiet - elapsed;
    }
    wait = std::max(std::min(wait, mvMaxFrameTime - elapsed), 0);
    if (mvCursorMode) {
        if (elapsed < mvCursorInterval) {
            const int nap = std::min(mvCursorInterval - elapsed, wait);
            sleepMs(nap);
            mvLog.Write("FRAME TIME: Mouse Sleep %dms", nap);
            wait -= nap;
        }
        if (wait > 0)
            WaitForCursorMove(wait);
    } else {
        mvLog.Write("FRAME TIME: Sleep %dms", wait);
        // Slices keep Stop prompt while a still screen is polled slowly.
        for (int left = wait; left > 0 && mvState.load() != 0; left -= 20)
            sleepMs(std::min(left, 20));
    }
}

bool CGrabixCore::WaitForCursorMove(int ms)
{
    QPoint position;
    if (!mvReader || !mvReader->pointerPosition(&position)) {
        sleepMs(ms);
        return false;
    }
    if (position.x() != mvLastCursorX.load() || position.y() != mvLastCursorY.load()) {
        mvLastCursorX = position.x();
        mvLastCursorY = position.y();
        return false;
    }
    for (int left = ms; left > 0 && mvState.load() != 0;) {
        const int step = std::min(left, 20);
        mvLog.Write("FRAME TIME: Sleep %dms", step);
        sleepMs(step);
        left -= step;
        if (mvReader->pointerPosition(&position) &&
            (position.x() != mvLastCursorX.load() || position.y() != mvLastCursorY.load()))
            return true;
    }
    mvLastCursorX = position.x();
    mvLastCursorY = position.y();
    return false;
}

void CGrabixCore::DirtyScan(DirtyRectList *list)
{
    if (mvRefreshing || mvClear) {
        list->AddRectMerging({0, 0, mvOutWidth - 1, mvOutHeight - 1});
        mvLastChangeTime = mvFrameStartTime;
        return;
    }
    if (mvKeptLastRead) {
        // The frame is the previous one again: a scan would find nothing.
        ++mvStaticRun;
        mvChangedRun = 0;
        return;
    }
    const auto rects = GrabixScanRows(reinterpret_cast<unsigned int *>(mvPrevious.pixels.data()),
                                      reinterpret_cast<const unsigned int *>(mvCurrent.pixels.data()),
                                      mvOutWidth, mvOutHeight, mvOutBits, mvRowLength, mvRectDist);
    for (const GrabixRect &r : rects) {
        list->AddRect(r);
        mvLog.Write("DIRTY SCAN: Rect(%d-%d,%d-%d).", r.left, r.right, r.top, r.bottom);
    }
    if (list->Count() > 0) {
        mvLastChangeTime = mvFrameStartTime;
        ++mvChangedRun;
        mvStaticRun = 0;
    } else {
        ++mvStaticRun;
        mvChangedRun = 0;
    }
}
