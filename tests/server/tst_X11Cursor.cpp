#include "TVKDesktop.h"
#include "TVKMouseGrabber.h"
#include "X11TestWindow.h"
#include "platform/CursorSource.h"
#include "platform/ScreenSource.h"

#include <QTest>

// The cursor worker's reading on a real X display.
class TestX11Cursor : public QObject
{
    Q_OBJECT
private:
    Display *mvDisplay = nullptr;

    // A window under the pointer showing a 16 x 16 cursor with the hot spot (5, 7); a blank one has no
    // visible pixel.
    Cursor defineCursor(Window window, bool blank)
    {
        static const unsigned char source[32] = {
            0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
            0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
        static const unsigned char empty[32] = {};
        const Pixmap sourceBitmap =
            XCreateBitmapFromData(mvDisplay, window, reinterpret_cast<const char *>(source), 16, 16);
        const Pixmap maskBitmap = XCreateBitmapFromData(
            mvDisplay, window, reinterpret_cast<const char *>(blank ? empty : source), 16, 16);
        XColor black{};
        XColor white{};
        white.red = white.green = white.blue = 0xffff;
        const Cursor cursor = XCreatePixmapCursor(mvDisplay, sourceBitmap, maskBitmap, &black, &white, 5, 7);
        XDefineCursor(mvDisplay, window, cursor);
        XFreePixmap(mvDisplay, sourceBitmap);
        XFreePixmap(mvDisplay, maskBitmap);
        XWarpPointer(mvDisplay, None, DefaultRootWindow(mvDisplay), 0, 0, 0, 0, 50, 60);
        XSync(mvDisplay, False);
        return cursor;
    }

private slots:
    void initTestCase()
    {
        mvDisplay = XOpenDisplay(nullptr);
        QVERIFY(mvDisplay);
    }
    void cleanupTestCase() { XCloseDisplay(mvDisplay); }

    void glyphGivesItsSizeAndHotSpot()
    {
        X11TestWindow window(mvDisplay);
        const Cursor cursor = defineCursor(window.window(), false);
        TVKDesktop desktop;
        TVKCursorCache cache;
        int x = 0;
        int y = 0;
        quint32 handle = 0;
        bool visible = false;
        QTRY_VERIFY(
            TVKMouseGrabberWorker::mfReadCursor(&desktop, cache, 0.5f, 0.5f, &x, &y, &handle, &visible) &&
            visible);
        QCOMPARE(QPoint(x, y), QPoint(50, 60));
        TVKCursor read;
        QVERIFY(TVKMouseGrabberWorker::mfGetCachedCursor(cache, handle, &read));
        QVERIFY(read.mvVisible);
        QCOMPARE(read.mvColorImage.size(), QSize(8, 8));
        QCOMPARE(read.mvAndMask.size(), QSize(8, 8));
        QCOMPARE(QPoint(read.mvHotSpotX, read.mvHotSpotY), QPoint(2, 3));
        XFreeCursor(mvDisplay, cursor);
    }

    void blankCursorReadsAsHidden()
    {
        X11TestWindow window(mvDisplay);
        const Cursor cursor = defineCursor(window.window(), true);
        TVKDesktop desktop;
        TVKCursorCache cache;
        int x = 0;
        int y = 0;
        quint32 handle = 1;
        bool visible = true;
        QTRY_VERIFY(
            TVKMouseGrabberWorker::mfReadCursor(&desktop, cache, 1.0f, 1.0f, &x, &y, &handle, &visible) &&
            !visible);
        QCOMPARE(handle, 0u);
        QVERIFY(cache.isEmpty());
        XFreeCursor(mvDisplay, cursor);
    }
};

QTEST_GUILESS_MAIN(TestX11Cursor)
#include "tst_X11Cursor.moc"
