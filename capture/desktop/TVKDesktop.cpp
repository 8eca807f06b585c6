/*
 * Reads the local screen and pointer. A grab derives the size from the region, sizes the frame
 * image and lets a screen source read into its buffer; when that read fails, a message is painted
 * over the frame instead. Pointer shapes come from a cursor source as bitmaps and are converted to
 * the images and masks of a cursor record. Both sources belong to the instance and are either
 * handed in or connected at first need, then reused. The desktop-name functions give fixed
 * answers.
 */
#include "TVKDesktop.h"

#include "ICLoggerModel.h"
#include "TVKCursor.h"
#include "TVKImageHelpers.h"
#include "TVKScreenGrabberImage.h"
#include "platform/CursorSource.h"
#include "platform/InputInjector.h"
#include "platform/Monitors.h"
#include "platform/ScreenSource.h"

#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <cstring>

namespace {

const QString kDesktopName = QStringLiteral("Default");

} // namespace

TVKDesktop::TVKDesktop(QObject *parent) : QObject(parent), mvConnectsOnDemand(true)
{
}

// With the flag off, a source passed as null stays null and does not fall back to the session's
// display.
TVKDesktop::TVKDesktop(std::unique_ptr<platform::ScreenSource> screen,
                       std::unique_ptr<platform::CursorSource> cursor, QObject *parent)
    : QObject(parent), mvScreen(std::move(screen)), mvCursor(std::move(cursor)), mvConnectsOnDemand(false)
{
}

TVKDesktop::~TVKDesktop() = default;

bool TVKDesktop::mpGrabScreen(const QRect &aRegion, bool aCaptureAlphaBlending,
                              TVKScreenGrabberImage *apImage)
{
    return mfGrabScreenUsingGDI(aRegion, aCaptureAlphaBlending, apImage);
}

bool TVKDesktop::mfGrabScreenHelper(bool aCaptureAlphaBlending, bool aEmbedMouse,
                                    TVKScreenGrabberImage *apImage)
{
    Q_UNUSED(aEmbedMouse)
    apImage->mpUpdateTimestamp();
    return mfGrabScreenUsingGDI(mpGetPrimaryScreenGeometry(), aCaptureAlphaBlending, apImage);
}

bool TVKDesktop::mfGrabScreenUsingGDI(const QRect &aRegion, bool aCaptureAlphaBlending,
                                      TVKScreenGrabberImage *apImage)
{
    Q_UNUSED(aCaptureAlphaBlending)
    const int width = aRegion.right() - aRegion.left() + 1;
    // QRect edges are inclusive, hence the + 1: left 0 and right 1919 make a width of 1920. The
    // null rectangle that stands for a missing display has right -1, gives 0 and ends in the early
    // return below.
    const int height = aRegion.bottom() - aRegion.top() + 1;
    if (width <= 0 || height <= 0)
        return true;
    // Sizing comes first because mfCopyScreen and mfDrawUnableToCapture both take the dimensions
    // and the buffer from the image.
    if (!apImage->mpSetProperties(width, height, QImage::Format_RGB32)) {
        gfLog(gLogError,
              QStringLiteral("[TVKDesktop::mfGrabScreenUsingGDI] Could not retrieve data of HBITMAP (%1x%2).")
                  .arg(width)
                  .arg(height));
        return false;
    }
    if (!mfCopyScreen(aRegion, apImage))
        mfDrawUnableToCapture(apImage);
    return true;
}

bool TVKDesktop::mfCopyScreen(const QRect &aRegion, TVKScreenGrabberImage *apImage)
{
    // The source blackens what lies off the screen; a failed read is painted over as a whole.
    if (!mvScreen && mvConnectsOnDemand) {
        // A null result is not remembered, so the next grab tries to connect again.
        mvScreen = platform::createScreenSource();
        if (!mvScreen)
            std::printf("mfCopyScreenToBitmap::CreateDC failed. Error: %s\n", "cannot open the display");
    }
    if (!mvScreen)
        return false;
    // An image backed by the source's own memory is read into without a copy. Its old pixels need
    // not move along: the read below writes every one of them.
    if (!mvScreen->owns(apImage->mpGetAdoptedBuffer()))
        apImage->mpAdoptBuffer(mvScreen->createBuffer(apImage->mpGetCapacity()), false);
    // The position comes from aRegion, but the size from the image, whose buffer is what the read
    // fills.
    const QRect region(aRegion.topLeft(), QSize(apImage->mpGetWidth(), apImage->mpGetHeight()));
    const bool copied = mvScreen->grab(region, apImage->mpGetBuffer(), apImage->mpGetBytesPerLine());
    // Compared after the read, so that a change of method made during it is logged with this
    // frame. The first method is stored without a message because mvGrabMethod starts empty; later
    // on a message appears when the name changes, not per frame.
    if (mvScreen->method() != mvGrabMethod) {
        if (!mvGrabMethod.isEmpty())
            ICLoggerModel::mpGetInstance()->mpLog(
                3,
                QStringLiteral("[TVKDesktop::mfGrabScreenUsingGDI] Screen reads fall back from %1 to %2.")
                    .arg(mvGrabMethod, mvScreen->method()),
                0);
        mvGrabMethod = mvScreen->method();
    }
    return copied;
}

void TVKDesktop::mfDrawUnableToCapture(TVKScreenGrabberImage *apImage)
{
    std::memset(apImage->mpGetBuffer(), 0, static_cast<size_t>(apImage->mpGetByteSize()));
    // Text needs the GUI's font database; a program without it still gets the black frame.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // This QImage wraps the frame's own memory without a copy, so the painter writes straight into
    // the frame. The painter is declared after the canvas and is therefore destroyed before it, as
    // Qt requires.
    QImage canvas(apImage->mpGetBuffer(), apImage->mpGetWidth(), apImage->mpGetHeight(),
                  apImage->mpGetBytesPerLine(), QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, apImage->mpGetWidth(), apImage->mpGetHeight()), Qt::AlignCenter,
                     QStringLiteral("Unable to capture desktop"));
}

// The handle is only recorded; the source is asked for its bitmaps without it. Visibility, handle
// and hot spot are filled in before the masks are checked, so the record is complete only when the
// answer is true.
bool TVKDesktop::mfGetCursor(quint32 aCursor, TVKCursor *apCursor)
{
    if (!mvCursor && mvConnectsOnDemand)
        mvCursor = platform::createCursorSource();
    platform::CursorBitmaps bitmaps;
    if (!mvCursor || !mvCursor->bitmaps(&bitmaps)) {
        gfLog(gLogError, QStringLiteral("GetIconInfo returned 0 in mfGetCursor."));
        return false;
    }
    apCursor->mvVisible = true;
    apCursor->mvHandle = aCursor;
    apCursor->mvHotSpotX = bitmaps.hotSpotX;
    apCursor->mvHotSpotY = bitmaps.hotSpotY;

    // A colour shape needs its mask as well: the colour image alone is stored but answered with
    // false.
    if (!bitmaps.colour.isNull()) {
        apCursor->mvColorImage = bitmaps.colour.convertToFormat(QImage::Format_ARGB32);
        if (bitmaps.mask.isNull())
            return false;
        apCursor->mvAndMask = bitmaps.mask.convertToFormat(QImage::Format_RGB888);
        return !apCursor->mvAndMask.isNull();
    }

    if (bitmaps.mask.isNull())
        return false;
    QImage masks = bitmaps.mask.convertToFormat(QImage::Format_ARGB32);
    gfSetAlpha(masks, 255);
    // A monochrome shape stacks both masks in one bitmap, AND above XOR: a 32x64 mask gives two
    // 32x32 images.
    const int half = masks.height() / 2;
    apCursor->mvAndMask = masks.copy(0, 0, masks.width(), half).convertToFormat(QImage::Format_RGB888);
    apCursor->mvXorMask = masks.copy(0, half, masks.width(), half).convertToFormat(QImage::Format_RGB888);
    return !apCursor->mvAndMask.isNull() && !apCursor->mvXorMask.isNull();
}

namespace {

// Shared by both position readers, so that they log and answer a failed reading in the same way.
bool acceptCursorReading(platform::CursorReading reading)
{
    switch (reading) {
    case platform::CursorReading::NoPosition:
        gfLog(gLogError, QStringLiteral("Could not retrieve cursor position."));
        return false;
    case platform::CursorReading::NoShapeInformation:
        gfLog(gLogError, QStringLiteral("Could not retrieve cursor information."));
        return false;
    case platform::CursorReading::Read:
        break;
    }
    return true;
}

} // namespace

bool TVKDesktop::mpGetCursorPosition(int *aX, int *aY, quint32 *aCursor)
{
    return acceptCursorReading(platform::currentCursorPosition(aX, aY, aCursor));
}

bool TVKDesktop::mpReadCursorPosition(int *aX, int *aY, quint32 *aCursor)
{
    if (!mvCursor && mvConnectsOnDemand)
        mvCursor = platform::createCursorSource();
    // Without a source the reading counts as a missing position and takes the same logged failure
    // path.
    return acceptCursorReading(mvCursor ? mvCursor->position(aX, aY, aCursor)
                                        : platform::CursorReading::NoPosition);
}

QRect TVKDesktop::mpGetPrimaryScreenGeometry()
{
    platform::Monitor monitor;
    return platform::primaryMonitor(&monitor) ? monitor.geometry : QRect();
}

int TVKDesktop::mpGetPrimaryScreenNumber()
{
    platform::Monitor monitor;
    return platform::primaryMonitor(&monitor) ? monitor.number : -1;
}

QString TVKDesktop::mpGetInputDesktopName()
{
    return kDesktopName;
}

QString TVKDesktop::mpGetThreadDesktopName()
{
    return kDesktopName;
}

// Both names are the same constant, so this is true and mpSwitchToInputDesktop has nothing to
// switch.
bool TVKDesktop::mpIsThreadOnInputDesktop()
{
    return mpGetInputDesktopName() == mpGetThreadDesktopName();
}

bool TVKDesktop::mpSwitchToInputDesktop(QString &aError)
{
    aError.clear();
    return true;
}

bool TVKDesktop::mpBlockInput(bool aBlock)
{
    return platform::setLocalInputBlocked(aBlock);
}

QString gfGetWindowsErrorMessage(int aErrorCode)
{
    char buffer[255];
    // The GNU strerror_r returns the text and may leave the buffer unused, so the returned pointer
    // is what must be read.
    const char *text = strerror_r(aErrorCode, buffer, sizeof buffer);
    const QString message = QString::fromLocal8Bit(text);
    // For a number it does not know the C library still produces a text such as "Unknown error
    // 4711". It is turned into an empty string so that callers can put their own wording in its
    // place.
    return message.startsWith(QStringLiteral("Unknown error")) ? QString() : message;
}
