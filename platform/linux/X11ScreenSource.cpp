#include "X11ScreenSource.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {

// The source's buffers that still exist, and the server attachments of freed ones, which only the
// source's thread may detach (on its next grab or when it goes).
struct X11ScreenSource::BufferRegistry
{
    struct Segment
    {
        XShmSegmentInfo mvInfo;
        qint64 mvBytes;
    };
    std::mutex mvMutex;
    std::vector<Segment> mvLive;
    std::vector<XShmSegmentInfo> mvToDetach;
    bool mvSourceGone = false;
};

namespace {

void copyRows(const XImage *image, uchar *destination, int bytesPerLine)
{
    const int rowBytes = image->width * 4;
    for (int row = 0; row < image->height; ++row)
        std::memcpy(destination + static_cast<qptrdiff>(row) * bytesPerLine,
                    image->data + static_cast<qptrdiff>(row) * image->bytes_per_line, rowBytes);
}

// Damage reports only say that something changed; the region of a source that watches is asked
// for instead, so the reports queued so far are dropped (without reading the connection).
void dropQueuedEvents(Display *display)
{
    XEvent event;
    while (XEventsQueued(display, QueuedAlready) > 0)
        XNextEvent(display, &event);
}

QRect screenRect(Display *display)
{
    return QRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                 DisplayHeight(display, DefaultScreen(display)));
}

bool isBgrx(const XImage *image)
{
    return image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
}

// Makes a private segment of bytes, marked for removal at once (it goes with the last detach, even
// after a crash), and attaches it to this process and to the server. False leaves nothing behind.
bool attachSegment(Display *display, size_t bytes, XShmSegmentInfo *segment)
{
    *segment = XShmSegmentInfo{};
    segment->shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment->shmid < 0)
        return false;
    void *address = shmat(segment->shmid, nullptr, 0);
    shmctl(segment->shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void *>(-1))
        return false;
    segment->shmaddr = static_cast<char *>(address);
    segment->readOnly = False;
    X11ErrorTrap trap(display);
    if (XShmAttach(display, segment) && trap.check() == 0)
        return true;
    shmdt(segment->shmaddr);
    return false;
}

void detachFromServer(Display *display, XShmSegmentInfo *segment)
{
    X11ErrorTrap trap(display);
    XShmDetach(display, segment);
}

// A segment of its own for one image; the server's side is detached by the source that made it.
class X11ScreenBuffer : public ScreenBuffer
{
public:
    X11ScreenBuffer(std::shared_ptr<X11ScreenSource::BufferRegistry> registry, const XShmSegmentInfo &segment,
                    qint64 bytes)
        : mvRegistry(std::move(registry)), mvSegment(segment), mvBytes(bytes)
    {
        std::lock_guard<std::mutex> locker(mvRegistry->mvMutex);
        mvRegistry->mvLive.push_back({segment, bytes});
    }
    ~X11ScreenBuffer() override
    {
        {
            std::lock_guard<std::mutex> locker(mvRegistry->mvMutex);
            auto &live = mvRegistry->mvLive;
            live.erase(std::find_if(live.begin(), live.end(), [this](const auto &entry) {
                return entry.mvInfo.shmaddr == mvSegment.shmaddr;
            }));
            if (!mvRegistry->mvSourceGone)
                mvRegistry->mvToDetach.push_back(mvSegment);
        }
        // The server keeps its own attachment until the source detaches it; no read is in flight.
        shmdt(mvSegment.shmaddr);
    }
    uchar *data() const override { return reinterpret_cast<uchar *>(mvSegment.shmaddr); }
    qint64 size() const override { return mvBytes; }

private:
    std::shared_ptr<X11ScreenSource::BufferRegistry> mvRegistry;
    XShmSegmentInfo mvSegment;
    qint64 mvBytes;
};

} // namespace

X11ScreenSource::X11ScreenSource(DisplayPtr display, bool useSharedMemory)
    : mvDisplay(std::move(display)), mvBuffers(std::make_shared<BufferRegistry>())
{
    mvSegment.shmid = -1;
    mvRoot = DefaultRootWindow(mvDisplay.get());
    mvShared = useSharedMemory && XShmQueryExtension(mvDisplay.get());
}

X11ScreenSource::~X11ScreenSource()
{
    mfReleaseSegment();
    if (mvDamage) {
        X11ErrorTrap trap(mvDisplay.get());
        XDamageDestroy(mvDisplay.get(), mvDamage);
        XFixesDestroyRegion(mvDisplay.get(), mvDamageParts);
    }
    std::lock_guard<std::mutex> locker(mvBuffers->mvMutex);
    mvBuffers->mvSourceGone = true;
    for (BufferRegistry::Segment &live : mvBuffers->mvLive)
        detachFromServer(mvDisplay.get(), &live.mvInfo);
    for (XShmSegmentInfo &segment : mvBuffers->mvToDetach)
        detachFromServer(mvDisplay.get(), &segment);
    mvBuffers->mvToDetach.clear();
}

std::unique_ptr<ScreenBuffer> X11ScreenSource::createBuffer(qint64 bytes)
{
    if (!mvShared || mvBuffersRefused || bytes <= 0)
        return nullptr;
    XShmSegmentInfo segment;
    if (!attachSegment(mvDisplay.get(), static_cast<size_t>(bytes), &segment)) {
        // Reads keep going through the copy segment (or, if that is refused too, XGetImage).
        mvBuffersRefused = true;
        return nullptr;
    }
#ifdef MADV_POPULATE_WRITE
    // Our side's pages in one call rather than one fault per page on first use (best effort).
    madvise(segment.shmaddr, static_cast<size_t>(bytes), MADV_POPULATE_WRITE);
#endif
    return std::make_unique<X11ScreenBuffer>(mvBuffers, segment, bytes);
}

bool X11ScreenSource::owns(const ScreenBuffer *buffer) const
{
    if (!buffer)
        return false;
    std::lock_guard<std::mutex> locker(mvBuffers->mvMutex);
    return std::any_of(mvBuffers->mvLive.cbegin(), mvBuffers->mvLive.cend(), [buffer](const auto &live) {
        return reinterpret_cast<const uchar *>(live.mvInfo.shmaddr) == buffer->data();
    });
}

QString X11ScreenSource::method() const
{
    return mvShared ? QStringLiteral("MIT-SHM") : QStringLiteral("XGetImage");
}

bool X11ScreenSource::watchChanges()
{
    if (mvDamage)
        return true;
    Display *display = mvDisplay.get();
    int event = 0, error = 0;
    if (!XDamageQueryExtension(display, &event, &error) || !XFixesQueryExtension(display, &event, &error))
        return false;
    X11ErrorTrap trap(display);
    const Damage damage = XDamageCreate(display, mvRoot, XDamageReportNonEmpty);
    const XserverRegion parts = XFixesCreateRegion(display, nullptr, 0);
    if (trap.check() != 0) {
        XDamageDestroy(display, damage);
        XFixesDestroyRegion(display, parts);
        trap.check();
        return false;
    }
    mvDamage = damage;
    mvDamageParts = parts;
    mvChangedSinceGrab = true;
    return true;
}

bool X11ScreenSource::unchangedSinceGrab(const QRect &rect)
{
    if (!mvDamage || mvChangedSinceGrab || rect != mvGrabbed)
        return false;
    Display *display = mvDisplay.get();
    const QRect screen = screenRect(display);
    mvChangedSinceGrab = (rect & screen) != mvGrabbedArea;
    if (mvChangedSinceGrab)
        return false;
    // Everything reported since the last question, anywhere on the screen: the reply comes after
    // the server has accounted for every drawing done before it.
    X11ErrorTrap trap(display);
    XDamageSubtract(display, mvDamage, None, mvDamageParts);
    int count = 0;
    XRectangle *parts = XFixesFetchRegion(display, mvDamageParts, &count);
    mvChangedSinceGrab = !parts || trap.check() != 0;
    for (int i = 0; parts && i < count && !mvChangedSinceGrab; ++i)
        mvChangedSinceGrab =
            QRect(parts[i].x, parts[i].y, parts[i].width, parts[i].height).intersects(mvGrabbedArea);
    if (parts)
        XFree(parts);
    dropQueuedEvents(display);
    return !mvChangedSinceGrab;
}

bool X11ScreenSource::grab(const QRect &rect, uchar *destination, int bytesPerLine)
{
    Display *display = mvDisplay.get();
    const QRect screen = screenRect(display);
    const QRect area = rect & screen;
    if (mvDamage) {
        // Emptied before the read is asked for, so that a change the read may have missed is
        // reported afterwards.
        XDamageSubtract(display, mvDamage, None, None);
        dropQueuedEvents(display);
        mvGrabbed = rect;
        mvGrabbedArea = area;
    }
    const bool read = mfRead(rect, area, destination, bytesPerLine);
    mvChangedSinceGrab = !read;
    return read;
}

bool X11ScreenSource::mfRead(const QRect &rect, const QRect &area, uchar *destination, int bytesPerLine)
{
    blackenOutside(rect, area, destination, bytesPerLine);
    if (area.isEmpty())
        return true;
    uchar *start = destination + static_cast<qptrdiff>(area.top() - rect.top()) * bytesPerLine +
                   (area.left() - rect.left()) * 4;
    if (mvShared) {
        if (mfReadDirect(area, start, bytesPerLine))
            return true;
        if (mfReadShared(area, start, bytesPerLine))
            return true;
        // A server that refuses the segment (another host, a full shm table) keeps refusing.
        mfReleaseSegment();
        mvShared = false;
    }
    return mfReadPlain(area, start, bytesPerLine);
}

bool X11ScreenSource::mfReadDirect(const QRect &area, uchar *destination, int bytesPerLine)
{
    XShmSegmentInfo segment{};
    bool found = false;
    {
        std::lock_guard<std::mutex> locker(mvBuffers->mvMutex);
        for (XShmSegmentInfo &detached : mvBuffers->mvToDetach)
            detachFromServer(mvDisplay.get(), &detached);
        mvBuffers->mvToDetach.clear();
        // The server writes rows back to back, so the area must span the destination's rows.
        const qint64 bytes = qint64(bytesPerLine) * area.height();
        for (const BufferRegistry::Segment &live : mvBuffers->mvLive) {
            const auto *begin = reinterpret_cast<const uchar *>(live.mvInfo.shmaddr);
            if (destination >= begin && destination + bytes <= begin + live.mvBytes) {
                segment = live.mvInfo;
                found = true;
                break;
            }
        }
    }
    if (!found || bytesPerLine != area.width() * 4)
        return false;
    Display *display = mvDisplay.get();
    const int screen = DefaultScreen(display);
    XImage *image =
        XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                        reinterpret_cast<char *>(destination), &segment, area.width(), area.height());
    if (!image)
        return false;
    bool read = isBgrx(image) && image->bytes_per_line == bytesPerLine;
    if (read) {
        X11ErrorTrap trap(display);
        read = XShmGetImage(display, mvRoot, image, area.left(), area.top(), AllPlanes) && trap.check() == 0;
    }
    image->data = nullptr;
    XDestroyImage(image);
    if (read)
        ++mvDirectReads;
    return read;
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
    const size_t bytes = static_cast<size_t>(mvImage->bytes_per_line) * mvImage->height;
    if (!attachSegment(display, bytes, &mvSegment)) {
        mvSegment = XShmSegmentInfo{};
        mfReleaseSegment();
        return false;
    }
    mvAttached = true;
    mvImage->data = mvSegment.shmaddr;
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
