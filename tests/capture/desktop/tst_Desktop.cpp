#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "TVKCursor.h"
#include "TVKDesktop.h"
#include "TVKScreenGrabberImage.h"
#include "XwdFile.h"
#include "platform/InputInjector.h"
#include "platform/fake/FakeCursorSource.h"
#include "platform/fake/FakeScreenSource.h"

#include <QTest>

// Xlib's macros (Status, None, Bool) clash with Qt's headers, so X comes last.
#include "platform/linux/X11Display.h"
#include "platform/linux/X11ScreenSource.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstring>

namespace {

quint32 patternPixel(int x, int y)
{
    return static_cast<quint32>(((x * 7 + y * 13) ^ (x * y)) & 0xffffff);
}

// The pixels of the region as our grab would give them: the screen where it lies on the screen,
// black elsewhere.
QImage expectedRegion(const QImage &screen, const QRect &region)
{
    QImage expected(region.size(), QImage::Format_RGB32);
    // Not fill(): it would set the fourth byte, which a grab leaves as the server gives it.
    std::memset(expected.bits(), 0, expected.sizeInBytes());
    const QRect area = region & screen.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(expected.scanLine(y - region.top()) + 4 * (area.left() - region.left()),
                    screen.constScanLine(y) + 4 * area.left(), 4 * area.width());
    return expected;
}

bool sameBytes(const TVKScreenGrabberImage &image, const QImage &expected)
{
    if (image.mpGetWidth() != expected.width() || image.mpGetHeight() != expected.height())
        return false;
    for (int y = 0; y < expected.height(); ++y)
        if (std::memcmp(image.mpGetScanLine(y), expected.constScanLine(y), 4 * expected.width()) != 0)
            return false;
    return true;
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT
private:
    Display *mvDisplay = nullptr;
    Pixmap mvBackground = 0;
    QImage mvScreen;

private slots:
    void initTestCase()
    {
        mvDisplay = XOpenDisplay(nullptr);
        QVERIFY(mvDisplay);
        const int screen = DefaultScreen(mvDisplay);
        const int width = DisplayWidth(mvDisplay, screen);
        const int height = DisplayHeight(mvDisplay, screen);
        QCOMPARE(DefaultDepth(mvDisplay, screen), 24);

        // A root background no two neighbouring pixels share, so any shift or mix-up shows.
        QImage pattern(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                reinterpret_cast<quint32 *>(pattern.scanLine(y))[x] = patternPixel(x, y);
        const Window root = DefaultRootWindow(mvDisplay);
        mvBackground = XCreatePixmap(mvDisplay, root, width, height, 24);
        XImage *image = XCreateImage(mvDisplay, DefaultVisual(mvDisplay, screen), 24, ZPixmap, 0,
                                     reinterpret_cast<char *>(pattern.bits()), width, height, 32, width * 4);
        QVERIFY(image);
        GC gc = XCreateGC(mvDisplay, mvBackground, 0, nullptr);
        XPutImage(mvDisplay, mvBackground, gc, image, 0, 0, 0, 0, width, height);
        XFreeGC(mvDisplay, gc);
        image->data = nullptr;
        XDestroyImage(image);
        XSetWindowBackgroundPixmap(mvDisplay, root, mvBackground);
        XClearWindow(mvDisplay, root);
        XSync(mvDisplay, False);

        mvScreen = xwdRootSnapshot();
        QVERIFY(!mvScreen.isNull());
        QCOMPARE(mvScreen.size(), QSize(width, height));
        QCOMPARE(mvScreen.pixel(5, 3) & 0xffffff, patternPixel(5, 3));
    }

    void cleanupTestCase()
    {
        if (mvDisplay) {
            if (mvBackground)
                XFreePixmap(mvDisplay, mvBackground);
            XCloseDisplay(mvDisplay);
        }
    }

    void grabMatchesXwd_data()
    {
        QTest::addColumn<bool>("sharedMemory");
        QTest::addColumn<QRect>("region");
        const int w = DisplayWidth(mvDisplay, DefaultScreen(mvDisplay));
        const int h = DisplayHeight(mvDisplay, DefaultScreen(mvDisplay));
        for (bool shared : {true, false}) {
            const char *method = shared ? "MIT-SHM" : "XGetImage";
            QTest::addRow("%s whole screen", method) << shared << QRect(0, 0, w, h);
            QTest::addRow("%s inner", method) << shared << QRect(17, 33, 301, 199);
            QTest::addRow("%s over the bottom right", method) << shared << QRect(w - 50, h - 30, 120, 90);
            QTest::addRow("%s over the top left", method) << shared << QRect(-40, -20, 100, 60);
            QTest::addRow("%s whole rows over the top", method) << shared << QRect(0, -20, w, 60);
            QTest::addRow("%s whole rows over the bottom", method) << shared << QRect(0, h - 30, w, 90);
            QTest::addRow("%s off the screen", method) << shared << QRect(w + 10, 0, 64, 64);
        }
    }

    void grabMatchesXwd()
    {
        QFETCH(bool, sharedMemory);
        QFETCH(QRect, region);
        auto source = std::make_unique<platform::X11ScreenSource>(platform::openDisplay(), sharedMemory);
        QCOMPARE(source->method(), sharedMemory ? QStringLiteral("MIT-SHM") : QStringLiteral("XGetImage"));
        TVKDesktop desktop(std::move(source), nullptr);
        TVKScreenGrabberImage image(1);
        // Leftovers of an earlier, larger grab must not show through.
        QVERIFY(image.mpSetProperties(region.width() + 9, region.height() + 9, QImage::Format_RGB32));
        std::memset(image.mpGetBuffer(), 0x5a, image.mpGetByteSize());
        QVERIFY(desktop.mpGrabScreen(region, false, &image));
        QCOMPARE(image.mpGetFormat(), QImage::Format_RGB32);
        QVERIFY(sameBytes(image, expectedRegion(mvScreen, region)));
    }

    // Each image gets a segment of its own once and grabs land in it without the copy segment; a
    // larger frame moves the image to a new one; the image or the source may go first.
    void grabsStraightIntoTheImage()
    {
        auto owned = std::make_unique<platform::X11ScreenSource>(platform::openDisplay());
        platform::X11ScreenSource *source = owned.get();
        auto desktop = std::make_unique<TVKDesktop>(std::move(owned), nullptr);
        auto first = std::make_unique<TVKScreenGrabberImage>(1);
        TVKScreenGrabberImage second(2);
        const QRect inner(17, 33, 301, 199);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(desktop->mpGrabScreen(inner, false, first.get()));
            QVERIFY(desktop->mpGrabScreen(inner, false, &second));
        }
        QVERIFY(sameBytes(*first, expectedRegion(mvScreen, inner)));
        QVERIFY(sameBytes(second, expectedRegion(mvScreen, inner)));
        QCOMPARE(source->directReads(), 4);
        QCOMPARE(source->segmentsCreated(), 0);
        QVERIFY(source->owns(second.mpGetAdoptedBuffer()));

        first.reset();
        const QRect whole = mvScreen.rect();
        QVERIFY(desktop->mpGrabScreen(whole, false, &second));
        QVERIFY(sameBytes(second, expectedRegion(mvScreen, whole)));
        QCOMPARE(source->directReads(), 5);
        QVERIFY(source->owns(second.mpGetAdoptedBuffer()));

        desktop.reset();
        QVERIFY(second.mpGetAdoptedBuffer());
        QVERIFY(sameBytes(second, expectedRegion(mvScreen, whole)));
    }

    // Once its image has a segment, a grab is one request answered by one reply: the error trap
    // around it asks the server again only while a request is unanswered, which still catches the
    // error of a request that has no reply.
    void grabIsOneRequest()
    {
        platform::DisplayPtr owned = platform::openDisplay();
        Display *display = owned.get();
        auto source = std::make_unique<platform::X11ScreenSource>(std::move(owned));
        platform::X11ScreenSource *reader = source.get();
        TVKDesktop desktop(std::move(source), nullptr);
        TVKScreenGrabberImage image(1);
        const QRect region(5, 7, 320, 200);
        QVERIFY(desktop.mpGrabScreen(region, false, &image));
        unsigned long before = XNextRequest(display);
        QVERIFY(desktop.mpGrabScreen(region, false, &image));
        QCOMPARE(XNextRequest(display) - before, 1ul);
        QCOMPARE(reader->directReads(), 2);
        QVERIFY(sameBytes(image, expectedRegion(mvScreen, region)));

        QByteArray copy(320 * 200 * 4, 0);
        auto *bytes = reinterpret_cast<uchar *>(copy.data());
        QVERIFY(reader->grab(region, bytes, 320 * 4));
        before = XNextRequest(display);
        QVERIFY(reader->grab(region, bytes, 320 * 4));
        QCOMPARE(XNextRequest(display) - before, 1ul);

        platform::X11ErrorTrap trap(display);
        XFreePixmap(display, XAllocID(display)); // an id of ours that names nothing
        QCOMPARE(trap.check(), int(BadPixmap));
        QCOMPARE(trap.check(), 0);
    }

    void equalSizesReuseTheSegment()
    {
        platform::X11ScreenSource source(platform::openDisplay());
        QByteArray buffer(200 * 100 * 4, 0);
        auto *bytes = reinterpret_cast<uchar *>(buffer.data());
        QVERIFY(source.grab(QRect(0, 0, 200, 100), bytes, 800));
        QVERIFY(source.grab(QRect(30, 40, 200, 100), bytes, 800));
        QCOMPARE(source.segmentsCreated(), 1);
        QVERIFY(source.grab(QRect(0, 0, 100, 100), bytes, 400));
        QCOMPARE(source.segmentsCreated(), 2);
        QCOMPARE(source.method(), QStringLiteral("MIT-SHM"));
    }

    void unreadableScreenGivesTheWhiteNotice()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        TVKDesktop desktop(std::make_unique<platform::FakeScreenSource>(), nullptr);
        TVKScreenGrabberImage image(1);
        QVERIFY(desktop.mpGrabScreen(QRect(10, 10, 400, 100), false, &image));
        QCOMPARE(image.mpGetSize(), QSize(400, 100));
        const QImage picture = image.mpToQImage();
        QCOMPARE(picture.pixel(0, 0) & 0xffffff, 0u);
        QCOMPARE(picture.pixel(399, 99) & 0xffffff, 0u);
        int white = 0;
        int lit = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 400; ++x) {
                white += (picture.pixel(x, y) & 0xffffff) == 0xffffff;
                lit += (picture.pixel(x, y) & 0xffffff) != 0;
            }
        // Antialiased white text: some pixels fully white, many more lit.
        QVERIFY(white > 0);
        QVERIFY(lit > 200);
        // Text lies centred: nothing in the outer quarter on either side.
        for (int y = 0; y < 100; ++y)
            for (int x : {0, 1, 50, 350, 398})
                QCOMPARE(picture.pixel(x, y) & 0xffffff, 0u);
        sink->detach();
    }

    void emptyOrInvertedRegionLeavesTheImage_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::newRow("inverted width") << QRect(QPoint(50, 0), QPoint(10, 20));
        QTest::newRow("inverted height") << QRect(QPoint(0, 30), QPoint(10, 20));
        QTest::newRow("empty") << QRect(5, 5, 0, 0);
    }

    void emptyOrInvertedRegionLeavesTheImage()
    {
        QFETCH(QRect, region);
        auto *source = new platform::FakeScreenSource(QImage(64, 64, QImage::Format_RGB32));
        TVKDesktop desktop(std::unique_ptr<platform::ScreenSource>(source), nullptr);
        TVKScreenGrabberImage image(1);
        QVERIFY(image.mpSetProperties(8, 8, QImage::Format_RGB32));
        std::memset(image.mpGetBuffer(), 0x33, image.mpGetByteSize());
        QVERIFY(desktop.mpGrabScreen(region, false, &image));
        QCOMPARE(image.mpGetSize(), QSize(8, 8));
        QCOMPARE(image.mpGetBuffer()[0], uchar(0x33));
        QCOMPARE(source->grabs(), 0);
    }

    void colourCursorFromADefinedGlyph()
    {
        const Window root = DefaultRootWindow(mvDisplay);
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        const Window window = XCreateWindow(mvDisplay, root, 0, 0, 300, 300, 0, CopyFromParent, InputOutput,
                                            CopyFromParent, CWOverrideRedirect, &attributes);
        // A 16 x 16 glyph: the left half shows the foreground, the bottom row is transparent.
        char source[32];
        char mask[32];
        for (int row = 0; row < 16; ++row) {
            source[2 * row] = char(0xff);
            source[2 * row + 1] = 0;
            mask[2 * row] = mask[2 * row + 1] = row == 15 ? 0 : char(0xff);
        }
        const Pixmap sourceBitmap = XCreateBitmapFromData(mvDisplay, root, source, 16, 16);
        const Pixmap maskBitmap = XCreateBitmapFromData(mvDisplay, root, mask, 16, 16);
        XColor red{};
        red.red = 0xffff;
        red.flags = DoRed | DoGreen | DoBlue;
        XColor blue{};
        blue.blue = 0xffff;
        blue.flags = DoRed | DoGreen | DoBlue;
        const Cursor cursor = XCreatePixmapCursor(mvDisplay, sourceBitmap, maskBitmap, &red, &blue, 5, 7);
        XDefineCursor(mvDisplay, window, cursor);
        XMapRaised(mvDisplay, window);
        XSync(mvDisplay, False);
        XWarpPointer(mvDisplay, None, root, 0, 0, 0, 0, 120, 130);
        XSync(mvDisplay, False);

        int x = 0;
        int y = 0;
        quint32 handle = 0;
        QVERIFY(TVKDesktop::mpGetCursorPosition(&x, &y, &handle));
        QCOMPARE(QPoint(x, y), QPoint(120, 130));
        QVERIFY(handle != 0);

        TVKDesktop desktop;
        TVKCursor record;
        QVERIFY(desktop.mfGetCursor(handle, &record));
        QVERIFY(record.mvVisible);
        QCOMPARE(record.mvHandle, handle);
        QCOMPARE(QPoint(record.mvHotSpotX, record.mvHotSpotY), QPoint(5, 7));
        QCOMPARE(record.mvColorImage.size(), QSize(16, 16));
        QCOMPARE(record.mvColorImage.format(), QImage::Format_ARGB32);
        QCOMPARE(record.mvColorImage.pixel(0, 0), qRgba(255, 0, 0, 255));
        QCOMPARE(record.mvColorImage.pixel(12, 0), qRgba(0, 0, 255, 255));
        QCOMPARE(qAlpha(record.mvColorImage.pixel(3, 15)), 0);
        QCOMPARE(record.mvAndMask.format(), QImage::Format_RGB888);
        QCOMPARE(record.mvAndMask.pixel(3, 3) & 0xffffff, 0u);
        QCOMPARE(record.mvAndMask.pixel(3, 15) & 0xffffff, 0xffffffu);

        XDestroyWindow(mvDisplay, window);
        XFreeCursor(mvDisplay, cursor);
        XFreePixmap(mvDisplay, sourceBitmap);
        XFreePixmap(mvDisplay, maskBitmap);
        XSync(mvDisplay, False);
    }

    void monochromeCursorSplitsItsMask()
    {
        platform::CursorBitmaps shape;
        shape.handle = 77;
        shape.hotSpotX = 1;
        shape.hotSpotY = 2;
        // AND mask above XOR mask, 4 x 3 each (the odd last row belongs to neither).
        shape.mask = QImage(4, 7, QImage::Format_RGB32);
        shape.mask.fill(Qt::black);
        for (int x = 0; x < 4; ++x) {
            shape.mask.setPixel(x, 0, 0xffffffff);
            shape.mask.setPixel(x, 4, 0xffffffff);
        }
        TVKDesktop desktop(nullptr, std::make_unique<platform::FakeCursorSource>(shape));
        TVKCursor record;
        record.mvColorImage = QImage(2, 2, QImage::Format_ARGB32);
        QVERIFY(desktop.mfGetCursor(77, &record));
        QCOMPARE(QPoint(record.mvHotSpotX, record.mvHotSpotY), QPoint(1, 2));
        QCOMPARE(record.mvAndMask.size(), QSize(4, 3));
        QCOMPARE(record.mvXorMask.size(), QSize(4, 3));
        QCOMPARE(record.mvAndMask.format(), QImage::Format_RGB888);
        QCOMPARE(record.mvAndMask.pixel(2, 0) & 0xffffff, 0xffffffu);
        QCOMPARE(record.mvAndMask.pixel(2, 1) & 0xffffff, 0u);
        QCOMPARE(record.mvXorMask.pixel(2, 0) & 0xffffff, 0u);
        QCOMPARE(record.mvXorMask.pixel(2, 1) & 0xffffff, 0xffffffu);
        // A monochrome shape leaves the colour image it does not have as it was.
        QCOMPARE(record.mvColorImage.size(), QSize(2, 2));
    }

    // A hidden pointer is a position without a shape; a pointer whose position or shape cannot be
    // learnt is a failed read with its own error line.
    void cursorPositionReads_data()
    {
        QTest::addColumn<quint32>("shown");
        QTest::addColumn<bool>("positionReadable");
        QTest::addColumn<bool>("shapeKnown");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("error");
        QTest::newRow("shown") << 7u << true << true << true << QString();
        QTest::newRow("hidden") << 0u << true << true << true << QString();
        QTest::newRow("no position") << 7u << false << true << false
                                     << QStringLiteral("Could not retrieve cursor position.");
        QTest::newRow("no shape information")
            << 7u << true << false << false << QStringLiteral("Could not retrieve cursor information.");
    }

    void cursorPositionReads()
    {
        QFETCH(quint32, shown);
        QFETCH(bool, positionReadable);
        QFETCH(bool, shapeKnown);
        QFETCH(bool, read);
        QFETCH(QString, error);
        auto state = std::make_shared<platform::FakeCursorSource::State>();
        state->setPosition(40, 50);
        platform::CursorBitmaps shape;
        shape.handle = shown;
        state->setShape(shape);
        state->setReadable(positionReadable);
        state->setShapeKnown(shapeKnown);
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        TVKDesktop desktop(nullptr, std::make_unique<platform::FakeCursorSource>(state));
        int x = -1;
        int y = -1;
        quint32 handle = 99;
        QCOMPARE(desktop.mpReadCursorPosition(&x, &y, &handle), read);
        if (read) {
            QCOMPARE(QPoint(x, y), QPoint(40, 50));
            QCOMPARE(handle, shown);
        }
        // A line logged after the read marks the end of what the read logged.
        gfLog(gLogError, QStringLiteral("cursorPositionReads done"));
        QTRY_VERIFY(sink->contains(QStringLiteral("cursorPositionReads done")));
        QStringList errors;
        for (const ICLoggerItem &item : sink->items()) {
            if (item.mpGetType() == gLogError && item.mpGetMessage().startsWith(QLatin1String("Could not")))
                errors << item.mpGetMessage();
        }
        sink->detach();
        QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error});
    }

    void unreadableCursorIsLogged()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        TVKDesktop desktop(nullptr,
                           std::make_unique<platform::FakeCursorSource>(platform::CursorBitmaps(), false));
        TVKCursor record;
        QVERIFY(!desktop.mfGetCursor(1, &record));
        QTRY_VERIFY(sink->contains(QStringLiteral("GetIconInfo returned 0 in mfGetCursor.")));
        sink->detach();
    }

    void primaryDisplayIsTheWholeScreen()
    {
        const QRect screen(0, 0, DisplayWidth(mvDisplay, DefaultScreen(mvDisplay)),
                           DisplayHeight(mvDisplay, DefaultScreen(mvDisplay)));
        QCOMPARE(TVKDesktop::mpGetPrimaryScreenGeometry(), screen);
        QCOMPARE(TVKDesktop::mpGetPrimaryScreenNumber(), 1);
        TVKDesktop desktop;
        TVKScreenGrabberImage image(1);
        QVERIFY(desktop.mfGrabScreenHelper(false, true, &image));
        QCOMPARE(image.mpGetSize(), screen.size());
    }

    void desktopsAndErrorTexts()
    {
        QCOMPARE(TVKDesktop::mpGetInputDesktopName(), QStringLiteral("Default"));
        QVERIFY(TVKDesktop::mpIsThreadOnInputDesktop());
        QString error = QStringLiteral("stale");
        QVERIFY(TVKDesktop::mpSwitchToInputDesktop(error));
        QVERIFY(error.isEmpty());
        QList<bool> wishes;
        platform::setLocalInputBlocker([&wishes](bool blocked) {
            wishes.append(blocked);
            return !blocked;
        });
        QVERIFY(!TVKDesktop::mpBlockInput(true));
        QVERIFY(TVKDesktop::mpBlockInput(false));
        platform::setLocalInputBlocker({});
        QCOMPARE(wishes, (QList<bool>{true, false}));
        QCOMPARE(gfGetWindowsErrorMessage(ENOENT), QString::fromLocal8Bit(std::strerror(ENOENT)));
        QVERIFY(gfGetWindowsErrorMessage(987654).isEmpty());
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_Desktop.moc"
