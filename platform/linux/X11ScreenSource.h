#pragma once

#include "platform/ScreenSource.h"

#include <QSize>

// After Qt's headers: Xlib's macros (CursorShape, None, Bool) break them.
#include "platform/linux/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <memory>

namespace platform {

// Reads the root window. With MIT-SHM a rectangle that lands whole in a buffer this source made
// (createBuffer: a segment of its own, attached once) is read straight into it; other reads go
// through a segment kept for the size of the last read and are copied out. Without the extension,
// or when the server refuses it, reads use XGetImage. Only the part of a rectangle that lies on the
// root window is read. A source told to watch for changes can say, without reading, that the
// rectangle of its last grab still looks as that grab found it.
class X11ScreenSource : public ScreenSource
{
public:
    explicit X11ScreenSource(DisplayPtr display, bool useSharedMemory = true);
    ~X11ScreenSource() override;

    bool grab(const QRect &rect, uchar *destination, int bytesPerLine) override;
    QString method() const override;
    std::unique_ptr<ScreenBuffer> createBuffer(qint64 bytes) override;
    bool owns(const ScreenBuffer *buffer) const override;

    // How many copy segments were made so far (a read of the same size reuses the last one).
    int segmentsCreated() const { return mvSegmentsCreated; }
    // How many reads went straight into a buffer of this source.
    int directReads() const { return mvDirectReads; }

    // Has the server report changes of the root window (DAMAGE), so that unchangedSinceGrab can
    // answer; false when it cannot (every answer is then "changed").
    bool watchChanges();
    // True when the server reported no change within rect since the last grab of exactly rect began
    // (a change while that grab ran counts, as the grab may have missed it). One round trip, no copy.
    bool unchangedSinceGrab(const QRect &rect);

    struct BufferRegistry;

private:
    bool mfRead(const QRect &rect, const QRect &area, uchar *destination, int bytesPerLine);
    bool mfReadDirect(const QRect &area, uchar *destination, int bytesPerLine);
    bool mfReadShared(const QRect &area, uchar *destination, int bytesPerLine);
    bool mfReadPlain(const QRect &area, uchar *destination, int bytesPerLine);
    bool mfEnsureSegment(const QSize &size);
    void mfReleaseSegment();

    DisplayPtr mvDisplay;
    Window mvRoot = 0;
    bool mvShared = false;
    XImage *mvImage = nullptr;
    XShmSegmentInfo mvSegment{};
    bool mvAttached = false;
    QSize mvSegmentSize;
    int mvSegmentsCreated = 0;
    int mvDirectReads = 0;
    bool mvBuffersRefused = false;
    // The damage of the root window and a region its reports are taken into (0 while not watching).
    XID mvDamage = 0;
    XID mvDamageParts = 0;
    // The last grab's rectangle and the part of it on the screen, and whether a change was reported
    // in that part since the grab began.
    QRect mvGrabbed;
    QRect mvGrabbedArea;
    bool mvChangedSinceGrab = true;
    // Shared with the buffers, which may be freed on another thread or after this source.
    std::shared_ptr<BufferRegistry> mvBuffers;
};

} // namespace platform
