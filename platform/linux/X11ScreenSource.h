#pragma once

#include "platform/ScreenSource.h"
#include "platform/linux/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <QSize>

namespace platform {

// Reads the root window: through a shared-memory segment kept for the size of the last read
// (MIT-SHM), or with XGetImage when the extension is missing, refused or switched off. Only the
// part of a rectangle that lies on the root window is read.
class X11ScreenSource : public ScreenSource
{
public:
    explicit X11ScreenSource(DisplayPtr display, bool useSharedMemory = true);
    ~X11ScreenSource() override;

    bool grab(const QRect &rect, uchar *destination, int bytesPerLine) override;
    QString method() const override;

    // How many segments were made so far (a read of the same size reuses the last one).
    int segmentsCreated() const { return mvSegmentsCreated; }

private:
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
};

} // namespace platform
