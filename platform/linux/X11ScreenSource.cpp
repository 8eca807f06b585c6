#include "X11ScreenSource.h"

#include <X11/Xutil.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

namespace platform {
namespace {

void copyRows(const XImage *image, uchar *destination, int bytesPerLine)
{
    const int rowBytes = image->width * 4;
    for (int row = 0; row < image->height; ++row)
        std::memcpy(destination + static_cast<qptrdiff>(row) * bytesPerLine,
                    image->data + static_cast<qptrdiff>(row) * image->bytes_per_line, rowBytes);
}

bool isBgrx(const XImage *image)
{
    return image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
}

} // namespace

X11ScreenSource::X11ScreenSource(DisplayPtr display, bool useSharedMemory) : mvDisplay(std::move(display))
{
    mvSegment.shmid = -1;
    mvRoot = DefaultRootWindow(mvDisplay.get());
    mvShared = useSharedMemory && XShmQueryExtension(mvDisplay.get());
}

X11ScreenSource::~X11ScreenSource()
{
    mfReleaseSegment();
}

QString X11ScreenSource::method() const
{
    return mvShared ? QStringLiteral("MIT-SHM") : QStringLiteral("XGetImage");
}

bool X11ScreenSource::grab(const QRect &rect, uchar *destination, int bytesPerLine)
{
    Display *display = mvDisplay.get();
    const QRect screen(0, 0, DisplayWidth(display, DefaultScreen(display)),
                       DisplayHeight(display, DefaultScreen(display)));
    const QRect area = rect & screen;
    blackenOutside(rect, area, destination, bytesPerLine);
    if (area.isEmpty())
        return true;
    uchar *start = destination + static_cast<qptrdiff>(area.top() - rect.top()) * bytesPerLine +
                   (area.left() - rect.left()) * 4;
    if (mvShared) {
        if (mfReadShared(area, start, bytesPerLine))
            return true;
        // A server that refuses the segment (another host, a full shm table) keeps refusing.
        mfReleaseSegment();
        mvShared = false;
    }
    return mfReadPlain(area, start, bytesPerLine);
}

bool X11ScreenSource::mfReadShared(const QRect &area, uchar *destination, int bytesPerLine)
{
    if (!mfEnsureSegment(area.size()))
        return false;
    X11ErrorTrap trap(mvDisplay.get());
    const Bool read = XShmGetImage(mvDisplay.get(), mvRoot, mvImage, area.left(), area.top(), AllPlanes);
    if (!read || trap.check() != 0)
        return false;
    copyRows(mvImage, destination, bytesPerLine);
    return true;
}

bool X11ScreenSource::mfReadPlain(const QRect &area, uchar *destination, int bytesPerLine)
{
    X11ErrorTrap trap(mvDisplay.get());
    XImage *image = XGetImage(mvDisplay.get(), mvRoot, area.left(), area.top(), area.width(), area.height(),
                              AllPlanes, ZPixmap);
    const bool failed = trap.check() != 0 || !image;
    if (!failed && isBgrx(image))
        copyRows(image, destination, bytesPerLine);
    const bool copied = !failed && isBgrx(image);
    if (image)
        XDestroyImage(image);
    return copied;
}

bool X11ScreenSource::mfEnsureSegment(const QSize &size)
{
    if (mvImage && mvSegmentSize == size)
        return true;
    mfReleaseSegment();
    Display *display = mvDisplay.get();
    const int screen = DefaultScreen(display);
    mvImage = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                              nullptr, &mvSegment, size.width(), size.height());
    mvSegment.shmid = -1;
    mvSegment.shmaddr = nullptr;
    if (!mvImage)
        return false;
    if (!isBgrx(mvImage)) {
        mfReleaseSegment();
        return false;
    }
    mvSegment.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(mvImage->bytes_per_line) * mvImage->height, IPC_CREAT | 0600);
    if (mvSegment.shmid < 0) {
        mfReleaseSegment();
        return false;
    }
    void *address = shmat(mvSegment.shmid, nullptr, 0);
    // Marked for removal at once: the segment goes with the last detach, even after a crash.
    shmctl(mvSegment.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void *>(-1)) {
        mfReleaseSegment();
        return false;
    }
    mvSegment.shmaddr = mvImage->data = static_cast<char *>(address);
    mvSegment.readOnly = False;
    {
        X11ErrorTrap trap(display);
        mvAttached = XShmAttach(display, &mvSegment) && trap.check() == 0;
    }
    if (!mvAttached) {
        mfReleaseSegment();
        return false;
    }
    mvSegmentSize = size;
    ++mvSegmentsCreated;
    return true;
}

void X11ScreenSource::mfReleaseSegment()
{
    if (mvAttached) {
        X11ErrorTrap trap(mvDisplay.get());
        XShmDetach(mvDisplay.get(), &mvSegment);
        mvAttached = false;
    }
    if (mvSegment.shmaddr)
        shmdt(mvSegment.shmaddr);
    if (mvImage) {
        mvImage->data = nullptr;
        XDestroyImage(mvImage);
        mvImage = nullptr;
    }
    mvSegment = XShmSegmentInfo{};
    mvSegment.shmid = -1;
    mvSegmentSize = QSize();
}

std::unique_ptr<ScreenSource> createScreenSource()
{
    DisplayPtr display = openDisplay();
    if (!display)
        return nullptr;
    return std::make_unique<X11ScreenSource>(std::move(display));
}

} // namespace platform
