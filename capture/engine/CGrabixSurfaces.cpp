// Surfaces of an open engine and the ways a frame is read: hook frames, duplicated desktop
// frames, plain screen reads, predicted rectangles, and the cursor drawn into frames.
#include "CGrabixCore.h"

#include "GrabixDisplays.h"
#include "GrabixPixels.h"
#include "GrabixPlatform.h"
#include "GrabixSettings.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace {

bool sgDuplicatorHeldByEngine = false;

// A still screen's last read is kept at most this long (ms). The display server's change reports
// can miss changes (a compositor that presents by page flips draws past the root window's damage),
// so a screen said to be still is read afresh this often all the same.
const std::uint32_t kStillReadLifetime = 1000;

void unpackHookRow(const std::uint8_t *s, std::uint8_t *t, int width, int format)
{
    for (int x = 0; x < width; ++x, t += 4) {
        if (format == GRABIX_RGB555 || format == GRABIX_RGB565) {
            const unsigned v = unsigned(s[2 * x]) | (unsigned(s[2 * x + 1]) << 8);
            const bool wide = format == GRABIX_RGB565;
            t[0] = std::uint8_t((v & 31) << 3);
            t[1] = std::uint8_t(wide ? ((v >> 5) & 63) << 2 : ((v >> 5) & 31) << 3);
            t[2] = std::uint8_t((wide ? (v >> 11) & 31 : (v >> 10) & 31) << 3);
            t[3] = 0;
        } else if (format == GRABIX_AS_IS) {
            // Red in the lowest byte.
            t[0] = s[4 * x + 2];
            t[1] = s[4 * x + 1];
            t[2] = s[4 * x];
            t[3] = 0;
        } else {
            std::memcpy(t, s + 4 * x, 4);
        }
    }
}

int hookBytesPerPixel(int format)
{
    return format == GRABIX_RGB555 || format == GRABIX_RGB565 ? 2 : 4;
}

} // namespace

int CGrabixCore::CreateSurfaces()
{
    GrabixPlatform &platform = GrabixGetPlatform();
    mvClock = platform.clock;
    mvCaptureIndex = IsCapturableDisplay(mvScreenIndex) ? mvScreenIndex : 0;
    const QRect sourceArea(mvSourceX, mvSourceY, mvSourceWidth, mvSourceHeight);
    if (!sgDuplicatorHeldByEngine && !mvCaptureWindow) {
        mvDuplicator = platform.duplicator ? platform.duplicator() : nullptr;
        if (mvDuplicator && mvDuplicator->initialize(sourceArea)) {
            sgDuplicatorHeldByEngine = true;
            mvDuplicatorActive = true;
            mvLog.Write("InitDXGI OK S:%d %d-%d x %d-%d. R=%d", mvCaptureIndex, sourceArea.left(),
                        sourceArea.right() + 1, sourceArea.top(), sourceArea.bottom() + 1, 1);
        } else {
            mvDuplicator.reset();
        }
    }
    mvD3DReady = false;
    if ((mvRasterOp & GRABIX_CAPTUREBLT) && mvScreenBits == 32 && IsVistaOrLater())
        mvD3DReady = InitD3D();
    mvHookOpened = OpenHooklet(mvOutWidth, mvOutHeight, mvColorFormat, mvCaptureIndex) == 0;
    HookletSetMaxFPS(mvMaxFps);
    mvReader = platform.screenReader ? platform.screenReader() : nullptr;
    if (!mvReader)
        return -5;
    try {
        mvPrevious.make(mvOutWidth, mvOutHeight, mvOutBits, mvRowLength);
        mvCurrent.make(mvOutWidth, mvOutHeight, mvOutBits, mvRowLength);
    } catch (const std::bad_alloc &) {
        return -80;
    }
    try {
        mvSource.make(mvSourceWidth, mvSourceHeight, 32, mvSourceWidth);
        mvHaveSource = true;
    } catch (const std::bad_alloc &) {
        return -110;
    }
    const bool rescaler = mvVanscale.Entry() != nullptr;
    if (!mvSameSize && mvScreenBits == 32 && mvOutBits == 32 && rescaler) {
        try {
            mvScaled.make(mvOutWidth, mvOutHeight, 32, mvRowLength);
            mvHaveScaled = true;
        } catch (const std::bad_alloc &) {
            mvLog.Write("Create Conversion bitmap failed.");
        }
    }
    try {
        mvConversion.make(mvSourceWidth, mvSourceHeight, 32, mvSourceWidth);
        mvHaveConversion = true;
        if (mvScreenBits == 32 && mvOutBits == 32 && rescaler) {
            mvLog.Write("VTU Scale selected.");
            mvRescalerChosen = true;
        }
    } catch (const std::bad_alloc &) {
        mvLog.Write("Create Conversion bitmap failed.");
    }
    std::uint32_t disableAcceleration = 1, disableComposition = 1, enablePrediction = 0;
    if (ReadGrabixSettings(&disableAcceleration, &disableComposition, &enablePrediction))
        mvFullGrabAlways = enablePrediction == 0;
    mvCompositionOn = GetDwmComposition() == 1;
    if (mvColorFormat == GRABIX_NV12) {
        try {
            mvNV12.assign(std::size_t(std::int64_t(mvOutWidth) * mvOutHeight * 3 / 2), 0);
        } catch (const std::bad_alloc &) {
            return -200;
        }
    }
    return 0;
}

// There is no front buffer to copy on this system: the advanced method reads the screen like the
// basic one.
bool CGrabixCore::InitD3D()
{
    mvLog.Write("Unable to Create Direct3D.");
    return false;
}

void CGrabixCore::ReleaseSurfaces()
{
    // Only an open of this engine may be undone: Open closes first, and that must not take another
    // engine's open away.
    if (mvHookOpened)
        CloseHooklet();
    mvHookOpened = false;
    if (mvDuplicator) {
        mvDuplicator->release();
        mvDuplicator.reset();
    }
    if (mvDuplicatorActive)
        sgDuplicatorHeldByEngine = false;
    mvDuplicatorActive = false;
    mvD3DReady = false;
    mvReader.reset();
    for (Surface *s : {&mvPrevious, &mvCurrent, &mvSource, &mvConversion, &mvScaled, &mvHook, &mvCursorSave})
        *s = Surface();
    mvHaveSource = mvHaveConversion = mvHaveScaled = false;
    mvFrameIsLastRead = false;
    mvHookFormat = 0;
    mvCursorRect.reset();
    mvNV12.clear();
    mvNV12.shrink_to_fit();
}

bool CGrabixCore::GrabFullScreen()
{
    int hookResult = -1;
    bool done = GrabHookFrame(&hookResult);
    if (!done && mvDuplicatorActive)
        done = GrabDuplicated() == 0;
    if (!done && !GrabByScreenRead())
        return false;
    if (mvColorFormat == GRABIX_NV12 && !mvKeptLastRead) {
        mvLog.Write("RGBtoNV12 W:%d H:%d", mvOutWidth, mvOutHeight);
        GrabixRGBtoNV12(mvCurrent.pixels.data(), mvNV12.data(),
                        mvNV12.data() + std::size_t(mvOutWidth) * mvOutHeight, mvOutWidth, mvOutHeight,
                        mvOutWidth);
    }
    return true;
}

// True when the hook frame made the whole current frame; an overlay frame (201) leaves it for
// FillOverlay after the screen read.
bool CGrabixCore::GrabHookFrame(int *hookResult)
{
    mvReversed = false;
    mvGotHookFrame = false;
    const int result = GetHookletFrame(&mvHookFrame);
    *hookResult = result;
    if (result != 0 && result != 201)
        return false;
    const HookletFrame &f = mvHookFrame;
    const int format = int(f.format);
    const std::int64_t expected = std::int64_t(f.width) * f.height * hookBytesPerPixel(format);
    if (!f.pixels || f.width < 1 || f.height < 1 || format < 1 || format > 7 || f.byteSize != expected) {
        mvLog.Write("Hook frame rejected W:%d H:%d F:%d size:%u.", f.width, f.height, format, f.byteSize);
        return false;
    }
    mvReversed = f.reversed != 0;
    mvHookFrameTime = f.time;
    mvGotHookFrame = true;
    mvOverlayX = f.overlayX;
    mvOverlayY = f.overlayY;
    mvLog.Write("Got DirectX frame W:%d H:%d R:%d F:%d.", f.width, f.height, f.reversed, format);
    const std::size_t currentBytes = mvCurrent.pixels.size();
    if (result == 0 && f.width == mvOutWidth && f.height == mvOutHeight && format == mvColorFormat &&
        !mvReversed && f.byteSize == currentBytes) {
        std::memcpy(mvCurrent.pixels.data(), f.pixels, currentBytes);
        if (mvCursorMode)
            DrawCursor(&mvCurrent, true);
        return true;
    }
    if (mvHook.width != f.width || mvHook.height != f.height || mvHookFormat != format)
        mvHook = Surface();
    if (mvHook.pixels.empty()) {
        try {
            mvHook.make(f.width, f.height, 32, f.width);
        } catch (const std::bad_alloc &) {
            mvGotHookFrame = false;
            return false;
        }
        mvHookFormat = format;
    }
    const int rowBytes = f.width * hookBytesPerPixel(format);
    for (int y = 0; y < f.height; ++y)
        unpackHookRow(static_cast<const std::uint8_t *>(f.pixels) + std::size_t(y) * rowBytes, mvHook.row(y),
                      f.width, format);
    if (result == 201)
        return false;
    if (f.width != mvOutWidth || f.height != mvOutHeight) {
        if (mvCursorMode)
            DrawCursor(&mvHook, true);
        if (mvScreenBits == 32 && mvOutBits == 32 && mvVanscale.Entry() && format != GRABIX_AS_IS) {
            mvLog.Write("VTU scale W:%d H:%d OW:%d OH:%d", f.width, f.height, mvOutWidth, mvOutHeight);
            Rescale(mvHook, &mvCurrent, 0);
        } else {
            mvLog.Write("Stretch W:%d H:%d OW:%d OH:%d", f.width, f.height, mvOutWidth, mvOutHeight);
            StretchToCurrent(mvHook);
        }
    } else {
        CopyToCurrent(mvHook);
        if (mvCursorMode)
            DrawCursor(&mvCurrent, true);
    }
    return true;
}

// 0 when the frame came from the duplicator; otherwise the screen is read another way.
int CGrabixCore::GrabDuplicated()
{
    using Result = platform::DesktopDuplicator::Result;
    const bool direct = mvSameSize && mvScreenBits == 32 && mvOutBits == 32;
    Surface *target = direct ? &mvCurrent : &mvConversion;
    if (!direct && !mvHaveConversion)
        return -1;
    const Result result = mvDuplicator->captureFrame(target->pixels.data(), mvMaxFrameTime);
    if (result == Result::Frame) {
        if (!direct) {
            if (mvSameSize) {
                CopyToCurrent(mvConversion);
            } else if (mvRescalerChosen) {
                mvLog.Write("VTU scale W:%d H:%d OW:%d OH:%d", mvSourceWidth, mvSourceHeight, mvOutWidth,
                            mvOutHeight);
                Rescale(mvConversion, &mvCurrent, 0);
            } else {
                mvLog.Write("Stretch W:%d H:%d OW:%d OH:%d", mvSourceWidth, mvSourceHeight, mvOutWidth,
                            mvOutHeight);
                StretchToCurrent(mvConversion);
            }
        }
        if (mvCursorMode)
            DrawCursor(&mvCurrent, false);
        return 0;
    }
    if (result == Result::Timeout) {
        mvLog.Write("AcquireNextFrame failed. DXGI_ERROR_WAIT_TIMEOUT");
    } else if (result == Result::AccessLost) {
        mvLog.Write("AcquireNextFrame failed. DXGI_ERROR_ACCESS_LOST");
        mvDuplicator->release();
        if (mvDuplicator->initialize(QRect(mvSourceX, mvSourceY, mvSourceWidth, mvSourceHeight)))
            mvLog.Write("InitDXGI OK S:%d.", mvCaptureIndex);
    } else {
        mvLog.Write("AcquireNextFrame failed.");
    }
    return -1;
}

bool CGrabixCore::GrabByScreenRead()
{
    if (mvSameSize && mvScreenBits >= 16) {
        if (KeepLastScreenRead())
            return true;
        if (!CopyScreenToSurface(&mvSource))
            return false;
        mvScreenReadTime = mvFrameStartTime;
        CopyToCurrent(mvSource);
        mvFrameIsLastRead = FrameIsScreenAlone();
        FillOverlay(&mvCurrent);
        if (mvCursorMode)
            DrawCursor(&mvCurrent, !mvFullGrabAlways);
        return true;
    }
    if (mvRescalerChosen && mvScreenBits == 32 && mvOutBits == 32) {
        if (!CopyScreenToSurface(&mvConversion))
            return false;
        FillOverlay(&mvConversion);
        if (mvCursorMode)
            DrawCursor(&mvConversion, false);
        mvLog.Write("VTU scale W:%d H:%d OW:%d OH:%d", mvSourceWidth, mvSourceHeight, mvOutWidth,
                    mvOutHeight);
        Rescale(mvConversion, &mvCurrent, 0);
        return true;
    }
    if (!CopyScreenToSurface(&mvSource))
        return false;
    FillOverlay(&mvSource);
    if (mvCursorMode)
        DrawCursor(&mvSource, false);
    mvLog.Write("Stretch W:%d H:%d OW:%d OH:%d", mvSourceWidth, mvSourceHeight, mvOutWidth, mvOutHeight);
    StretchToCurrent(mvSource);
    return true;
}

// On a still screen nothing needs copying: when the previous frame is the last read as it came
// and the reader says the screen has not changed since, this pass makes the same frame without a
// read, a copy or a scan. A frame asked for whole, and a read that has grown old, are read afresh.
bool CGrabixCore::KeepLastScreenRead()
{
    mvKeptLastRead = mvMayKeepLastRead && FrameIsScreenAlone() && !mvRefreshing && !mvClear &&
                     ScreenReadIsRecent() && mvReader->areaUnchanged(SourceArea());
    mvFrameIsLastRead = mvKeptLastRead;
    return mvKeptLastRead;
}

bool CGrabixCore::ScreenReadIsRecent() const
{
    return std::uint32_t(mvFrameStartTime - mvScreenReadTime) < kStillReadLifetime;
}

// Nothing but the desktop's pixels go into the frame: no cursor, no overlay, no single window.
bool CGrabixCore::FrameIsScreenAlone() const
{
    return !mvCursorMode && !mvGotHookFrame && !mvCaptureWindow;
}

QRect CGrabixCore::SourceArea() const
{
    return QRect(mvSourceX, mvSourceY, mvSourceWidth, mvSourceHeight);
}

bool CGrabixCore::CopyScreenToSurface(Surface *target)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        bool ok;
        if (mvCaptureWindow && !mvNoPrintWindow) {
            ok = mvReader->readWindow(mvCaptureWindow, target->pixels.data(), target->stride);
        } else {
            ok = mvReader->readArea(SourceArea(), target->pixels.data(), target->stride);
        }
        if (ok)
            return true;
    }
    return false;
}

void CGrabixCore::CopyToCurrent(const Surface &source)
{
    const int width = std::min(source.width, mvCurrent.width);
    const int height = std::min(source.height, mvCurrent.height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *s = source.pixels.data() + std::size_t(y) * source.stride;
        if (mvOutBits == 16)
            GrabixPackRow16(s, reinterpret_cast<std::uint16_t *>(mvCurrent.row(y)), width, mvRGB565);
        else
            std::memcpy(mvCurrent.row(y), s, std::size_t(width) * 4);
    }
}

void CGrabixCore::StretchToCurrent(const Surface &source)
{
    if (mvOutBits == 32) {
        Rescale(source, &mvCurrent, 0);
        return;
    }
    Surface scaled;
    scaled.make(mvOutWidth, mvOutHeight, 32, mvOutWidth);
    Rescale(source, &scaled, 0);
    CopyToCurrent(scaled);
}

void CGrabixCore::Rescale(const Surface &source, Surface *target, int mode)
{
    if (source.pixels.empty() || target->pixels.empty())
        return;
    if (VanscaleFunction vanscale = mvVanscale.Entry()) {
        if (target->stride == target->width * 4) {
            vanscale(source.pixels.data(), source.width, source.height, target->pixels.data(), target->width,
                     target->height, mode);
            return;
        }
    }
    mvStretch = sws_getCachedContext(mvStretch, source.width, source.height, AV_PIX_FMT_BGR0, target->width,
                                     target->height, AV_PIX_FMT_BGR0, mode == 8 ? SWS_AREA : SWS_BILINEAR,
                                     nullptr, nullptr, nullptr);
    if (!mvStretch)
        return;
    const std::uint8_t *sourcePlanes[4] = {source.pixels.data(), nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {source.stride, 0, 0, 0};
    std::uint8_t *targetPlanes[4] = {target->pixels.data(), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {target->stride, 0, 0, 0};
    sws_scale(mvStretch, sourcePlanes, sourceStrides, 0, source.height, targetPlanes, targetStrides);
}

void CGrabixCore::GrabRect(const GrabixRect &rect)
{
    const GrabixRect clipped = GrabixClipToSource(rect, mvSourceWidth, mvSourceHeight);
    const int width = clipped.right - clipped.left + 1;
    const int height = clipped.bottom - clipped.top + 1;
    if (width < 1 || height < 1 || !mvSameSize)
        return;
    const QRect area(mvSourceX + clipped.left, mvSourceY + clipped.top, width, height);
    uchar *into = mvSource.row(clipped.top) + std::size_t(clipped.left) * 4;
    bool ok = false;
    for (int attempt = 0; attempt < 10 && !ok; ++attempt)
        ok = mvReader->readArea(area, into, mvSource.stride);
    if (!ok)
        return;
    for (int y = clipped.top; y <= clipped.bottom; ++y) {
        const std::uint8_t *s = mvSource.row(y) + std::size_t(clipped.left) * 4;
        std::uint8_t *t = mvCurrent.row(y) + std::size_t(clipped.left) * mvOutBits / 8;
        if (mvOutBits == 16)
            GrabixPackRow16(s, reinterpret_cast<std::uint16_t *>(t), width, mvRGB565);
        else
            std::memcpy(t, s, std::size_t(width) * 4);
    }
}

bool CGrabixCore::DrawCursor(Surface *target, bool save)
{
    if (!mvCursorRect)
        mvCursorRect.reset(new GrabixRect{0, 0, 0, 0});
    platform::PointerImage pointer;
    QPoint position;
    if (!mvReader || !mvReader->pointerPosition(&position) || !mvReader->pointerImage(&pointer))
        return false;
    int x = int(position.x() - pointer.hotSpot.x() * mvCursorScale);
    int y = int(position.y() - pointer.hotSpot.y() * mvCursorScale);
    int width = int(pointer.image.width() * mvCursorScale);
    int height = int(pointer.image.height() * mvCursorScale);
    // Frames start at the source's origin, whichever display it is.
    x -= mvSourceX;
    y -= mvSourceY;
    if (target == &mvCurrent && !mvSameSize) {
        x = int(x * mvScaleX);
        width = int(width * mvScaleX);
        y = int(y * mvScaleY);
        height = int(height * mvScaleY);
    }
    if (width < 1 || height < 1)
        return false;
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width - 1, target->width - 1);
    const int bottom = std::min(y + height - 1, target->height - 1);
    const int bytes = target->bits / 8;
    if (save) {
        *mvCursorRect = {x, y, x + width - 1, y + height - 1};
        mvCursorSave = Surface();
        if (right >= left && bottom >= top) {
            mvCursorSave.make(right - left + 1, bottom - top + 1, target->bits, right - left + 1);
            for (int row = top; row <= bottom; ++row)
                std::memcpy(mvCursorSave.row(row - top), target->row(row) + std::size_t(left) * bytes,
                            std::size_t(right - left + 1) * bytes);
        }
    }
    const QImage image = pointer.image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int row = top; row <= bottom; ++row) {
        const QRgb *src = reinterpret_cast<const QRgb *>(image.constScanLine(row - y));
        std::uint8_t *line = target->row(row);
        for (int col = left; col <= right; ++col) {
            const QRgb p = src[col - x];
            const int alpha = qAlpha(p);
            if (alpha == 0)
                continue;
            std::uint8_t bgrx[4];
            if (bytes == 4) {
                std::memcpy(bgrx, line + 4 * col, 4);
            } else {
                std::uint16_t v;
                std::memcpy(&v, line + 2 * col, 2);
                const bool wide = mvRGB565;
                bgrx[0] = std::uint8_t((v & 31) << 3);
                bgrx[1] = std::uint8_t(wide ? ((v >> 5) & 63) << 2 : ((v >> 5) & 31) << 3);
                bgrx[2] = std::uint8_t((wide ? (v >> 11) & 31 : (v >> 10) & 31) << 3);
            }
            bgrx[0] = std::uint8_t(qBlue(p) + bgrx[0] * (255 - alpha) / 255);
            bgrx[1] = std::uint8_t(qGreen(p) + bgrx[1] * (255 - alpha) / 255);
            bgrx[2] = std::uint8_t(qRed(p) + bgrx[2] * (255 - alpha) / 255);
            if (bytes == 4)
                std::memcpy(line + 4 * col, bgrx, 3);
            else
                GrabixPackRow16(bgrx, reinterpret_cast<std::uint16_t *>(line + 2 * col), 1, mvRGB565);
        }
    }
    return true;
}

bool CGrabixCore::UndrawCursor(Surface *target)
{
    if (mvCursorSave.pixels.empty() || !mvCursorRect || mvCursorRect->right <= mvCursorRect->left ||
        mvCursorRect->bottom <= mvCursorRect->top || mvCursorSave.bits != target->bits)
        return false;
    const int left = std::max(mvCursorRect->left, 0), top = std::max(mvCursorRect->top, 0);
    const int bytes = target->bits / 8;
    const int width = std::min(mvCursorSave.width, target->width - left);
    const int height = std::min(mvCursorSave.height, target->height - top);
    for (int row = 0; row < height; ++row)
        std::memcpy(target->row(top + row) + std::size_t(left) * bytes, mvCursorSave.row(row),
                    std::size_t(std::max(width, 0)) * bytes);
    return true;
}

bool CGrabixCore::FillOverlay(Surface *target)
{
    if (!mvGotHookFrame || mvHook.pixels.empty() || target->bits != 32)
        return false;
    const std::uint32_t key = HookletColorKey();
    // The colour key is 0x00BBGGRR; frame pixels are B, G, R bytes.
    const std::uint8_t keyBgr[3] = {std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key)};
    for (int y = 0; y < mvHook.height; ++y) {
        const int ty = mvOverlayY + y;
        if (ty < 0 || ty >= target->height)
            continue;
        for (int x = 0; x < mvHook.width; ++x) {
            const int tx = mvOverlayX + x;
            if (tx < 0 || tx >= target->width)
                continue;
            std::uint8_t *t = target->row(ty) + std::size_t(tx) * 4;
            if (std::memcmp(t, keyBgr, 3) == 0)
                std::memcpy(t, mvHook.row(y) + std::size_t(x) * 4, 4);
        }
    }
    mvLog.Write("FillOverlay %d %d %d %d CK:%08x", mvOverlayX, mvOverlayY, mvHook.width, mvHook.height, key);
    return true;
}

std::uint32_t CGrabixCore::ReadProbePixel(int x, int y)
{
    if (mvCompositionOn)
        return 0;
    // Probes past the source are read at its last pixel.
    x = std::clamp(x, 0, mvSourceWidth - 1);
    y = std::clamp(y, 0, mvSourceHeight - 1);
    std::uint8_t pixel[4] = {0, 0, 0, 0};
    if (!mvReader->readArea(QRect(mvSourceX + x, mvSourceY + y, 1, 1), pixel, 4))
        return 0;
    std::uint32_t value = 0;
    std::memcpy(&value, pixel, std::size_t(std::min(mvScreenBytes, 4)));
    return value;
}

void CGrabixCore::PredictionScreenChange(DirtyRectList *list)
{
    if (mvProbeWidth != mvSourceWidth || mvProbeHeight != mvSourceHeight) {
        mvProbes.assign(24, {});
        mvProbeWidth = mvSourceWidth;
        mvProbeHeight = mvSourceHeight;
    }
    std::vector<std::uint32_t> &probes = mvProbes[std::size_t(mvProbePhase)];
    const bool recording = probes.empty();
    list->Clear();
    const quint64 desktop = mvReader->desktopWindow();
    std::size_t i = 0;
    for (int r = 0; r < mvSourceHeight; r += 24) {
        for (int c = 0; c < mvSourceWidth; c += 24, ++i) {
            const int x = c + mvProbePhase, y = r + mvProbePhase;
            const std::uint32_t value = ReadProbePixel(x, y);
            if (recording) {
                probes.push_back(value);
                continue;
            }
            if (i >= probes.size() || probes[i] == value)
                continue;
            probes[i] = value;
            if (list->Contains(x, y))
                continue;
            const quint64 window = mvReader->windowAt(QPoint(mvSourceX + x, mvSourceY + y));
            QRect rect;
            if (window == desktop || !mvReader->windowRect(window, &rect))
                continue;
            const GrabixRect clipped{std::max(rect.left() - mvSourceX, 0),
                                     std::max(rect.top() - mvSourceY, 0),
                                     std::min(rect.right() + 1 - mvSourceX, mvSourceWidth - 1),
                                     std::min(rect.bottom() + 1 - mvSourceY, mvSourceHeight - 1)};
            if (clipped.top != clipped.bottom && clipped.left != clipped.right)
                list->AddRect(clipped);
        }
    }
    mvProbePhase = (mvProbePhase + 1) % 24;
}
