/*
 * Tests the elements a popup is built from: animated opacity, geometry and scale, a window that
 * finds its children by screen position, a pixmap element with fading and hit tests by alpha, and
 * the blending of two images byte by byte. A duration of 0 makes a setter jump, which the tests
 * use to reach a known state before the step they check. Animations are followed through signals
 * or by polling, so they need the event loop. Tests that expect a hit paint the element first,
 * since its image is made in painting.
 */
#include "MainWindowUserInterfaceElement.h"
#include "PixmapUserInterfaceElement.h"
#include "UserInterfaceElement.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cstring>

namespace {

// The checks look at start, target and finish, so none of them depends on the shape of this curve.
const int cEaseOut = QTimeLine::EaseOutCurve;

// Paints the element as a window would, so its image is rendered.
QImage paintElement(UserInterfaceElement &element, QSize size = QSize(64, 64))
{
    QImage canvas(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Clearing them lets a test tell that nothing was painted
    // by comparing with an empty image.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    element.mpPaint(&painter);
    return canvas;
}

// Left half opaque red, right half fully transparent.
QPixmap halfOpaquePixmap()
{
    // Columns 0 to 4 are opaque and 5 to 9 have alpha 0, so the hit tests below expect the edge
    // between x = 4 and x = 5.
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, qRgba(255, 0, 0, 255));
    return QPixmap::fromImage(image);
}

// Lays the bytes out as one row of four-byte pixels, so 8 bytes give an image 2 pixels wide. The
// length must be a multiple of four: the width is rounded down, but memcpy copies the full count.
QImage bytesImage(const QByteArray &bytes)
{
    QImage image(static_cast<int>(bytes.size() / 4), 1, QImage::Format_ARGB32);
    std::memcpy(image.bits(), bytes.constData(), static_cast<size_t>(bytes.size()));
    return image;
}

} // namespace

class TestPopupElements : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and delivers pending deleteLater() requests, so those objects do not
    // live on into the next test.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void setterRefusesSameTargetAndKeepsAnimating()
    {
        UserInterfaceElement element;
        QSignalSpy finished(&element, &UserInterfaceElement::sgOpacityAnimationFinished);
        QVERIFY(element.mpSetOpacity(0.25f, 300, cEaseOut));
        // Refused against the target, not the current value: the next line shows that the opacity
        // is still on its way.
        QVERIFY(!element.mpSetOpacity(0.25f, 300, cEaseOut));
        QVERIFY(element.mpGetOpacity() > 0.25f);
        QVERIFY(finished.wait(5000));
        // A single signal shows that the refused call did not start a second animation.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(element.mpGetOpacity(), 0.25f);

        const QRect target(10, 20, 30, 40);
        QVERIFY(element.mpSetGeometry(target, 0, cEaseOut));
        QVERIFY(!element.mpSetGeometry(target, 300, cEaseOut));
        // The position is that of the current target and the size stays, so the resulting
        // rectangle is the same one and is refused.
        QVERIFY(!element.mpSetPosition(10, 20, 300, cEaseOut));
        QVERIFY(element.mpSetScale(2.0f, 200, cEaseOut));
        QVERIFY(!element.mpSetScale(2.0f, 200, cEaseOut));
        QSignalSpy scaled(&element, &UserInterfaceElement::sgScaleAnimationFinished);
        QVERIFY(scaled.wait(5000));
        QCOMPARE(element.mpGetScale(), 2.0f);
    }

    void zeroDurationJumpsWithOneFrame()
    {
        UserInterfaceElement element;
        QSignalSpy frames(&element, &UserInterfaceElement::sgFrameChanged);
        QSignalSpy geometryDone(&element, &UserInterfaceElement::sgGeometryAnimationFinished);
        QVERIFY(element.mpSetGeometry(QRect(3, 4, 5, 6), 0, cEaseOut));
        QCOMPARE(element.mpGetGeometry(), QRect(3, 4, 5, 6));
        // One frame per jump: this one, then one each for the position and the opacity, which
        // makes the 3 below.
        QCOMPARE(frames.count(), 1);
        QVERIFY(element.mpSetPosition(7, 8, 0, cEaseOut));
        QCOMPARE(element.mpGetGeometry(), QRect(7, 8, 5, 6));
        QVERIFY(element.mpSetOpacity(0.0f, 0, cEaseOut));
        QCOMPARE(element.mpGetOpacity(), 0.0f);
        QCOMPARE(frames.count(), 3);
        // Gives a time line started by mistake the time to emit. A jump also sends no finished
        // signal, so callers cannot wait for one after a duration of 0.
        QTest::qWait(100);
        QCOMPARE(frames.count(), 3);
        QCOMPARE(geometryDone.count(), 0);
    }

    void geometryStepRoundsHalvesAwayFromZero()
    {
        UserInterfaceElement element;
        QVERIFY(element.mpSetGeometry(QRect(1, -1, 1, 1), 0, cEaseOut));
        // The long duration keeps the running time line near its start, so the value passed by
        // hand below decides the result.
        QVERIFY(element.mpSetGeometry(QRect(2, -4, 4, 6), 60000, cEaseOut));
        // Called by name, so renaming the slot shows up only here, as a failed call. At 0.5, y
        // takes -4 × 0.5 = -2 from the target and -1 × 0.5 = -0.5 from the start.
        QVERIFY(QMetaObject::invokeMethod(&element, "mpOnGeometryTimeLineValueChanged", Q_ARG(qreal, 0.5)));
        // x: 1 + round(0.5); y: -2 + round(-0.5) = -3 (not -2); width 2 + 1; height 3 + 1.
        QCOMPARE(element.mpGetGeometry(), QRect(2, -3, 3, 4));
    }

    void windowJumpsFromNullRectangleThenAnimates()
    {
        MainWindowUserInterfaceElement window(nullptr, 450, 450);
        QCOMPARE(window.mpGetGeometry(), QRect());
        // The duration of 1000 is ignored: from a null rectangle there is no place to move from,
        // so the target holds at once.
        QVERIFY(window.mpSetGeometry(QRect(100, 120, 200, 80), 1000, cEaseOut));
        QCOMPARE(window.mpGetGeometry(), QRect(100, 120, 200, 80));
        QTRY_COMPARE(window.mpGetWindow()->pos(), QPoint(100, 120));
        // The widget keeps the size given to the constructor; the element's 200 × 80 does not
        // resize it.
        QCOMPARE(window.mpGetWindow()->size(), QSize(450, 450));

        QSignalSpy done(&window, &UserInterfaceElement::sgGeometryAnimationFinished);
        QVERIFY(window.mpSetPosition(300, 200, 250, cEaseOut));
        // Read right after the call: with a real rectangle to start from, the window now moves
        // over time.
        QVERIFY(window.mpGetGeometry() != QRect(300, 200, 200, 80));
        QVERIFY(done.wait(5000));
        QCOMPARE(window.mpGetGeometry(), QRect(300, 200, 200, 80));
        QTRY_COMPARE(window.mpGetWindow()->pos(), QPoint(300, 200));
    }

    void windowFindsTopmostChildInScreenCoordinates()
    {
        MainWindowUserInterfaceElement window(nullptr, 450, 450);
        PixmapUserInterfaceElement below;
        PixmapUserInterfaceElement above;
        window.mpAddElement(&below);
        window.mpAddElement(&above);
        // Adding a child twice must not list it twice.
        window.mpAddElement(&above);
        QCOMPARE(window.mpGetChildren().size(), 2);
        QPixmap opaque(20, 20);
        opaque.fill(Qt::red);
        below.mpSetPixmap(opaque, 0, cEaseOut);
        above.mpSetPixmap(halfOpaquePixmap(), 0, cEaseOut);
        window.mpSetGeometry(QRect(100, 100, 20, 20), 0, cEaseOut);
        // Renders the widget and with it the children, whose images the hit tests need.
        window.mpGetWindow()->grab();

        // With the window at (100, 100) this is (2, 2) inside it, on the opaque half of the upper
        // child. The next point, (8, 2), meets its transparent half and falls through to the lower
        // child; (25, 2) lies outside the 20 pixels.
        QCOMPARE(window.mpElementAt(102, 102), &above);
        QCOMPARE(window.mpElementAt(108, 102), &below);
        QCOMPARE(window.mpElementAt(125, 102), nullptr);

        QSignalSpy frames(&window, &UserInterfaceElement::sgFrameChanged);
        window.mpRemoveElement(&above);
        // A removed child's changes must no longer reach the window's frame signal. The count of 0
        // also covers the removal itself.
        above.mpSetOpacity(0.5f, 0, cEaseOut);
        QCOMPARE(frames.count(), 0);
        QCOMPARE(window.mpElementAt(102, 102), &below);
    }

    void firstPixmapShowsAtOnceAndSameKeyChangesNothing()
    {
        PixmapUserInterfaceElement element;
        const QPixmap first = halfOpaquePixmap();
        element.mpSetPixmap(first, 1000, cEaseOut);
        // There is nothing to fade from, so the first pixmap is fully shown despite the duration
        // of 1000, and the element takes the pixmap's size.
        QCOMPARE(element.mpGetFadeValue(), 1.0f);
        QCOMPARE(element.mpGetGeometry(), QRect(0, 0, 10, 10));

        QSignalSpy frames(&element, &UserInterfaceElement::sgFrameChanged);
        // A copied QPixmap shares its data and cache key with the original, so setting it must not
        // restart the fade.
        const QPixmap copy = first;
        element.mpSetPixmap(copy, 1000, cEaseOut);
        QCOMPARE(frames.count(), 0);
        QCOMPARE(element.mpGetFadeValue(), 1.0f);

        QPixmap second(10, 10);
        second.fill(Qt::blue);
        element.mpSetPixmap(second, 200, cEaseOut);
        QCOMPARE(element.mpGetFadeValue(), 0.0f);
        QTRY_COMPARE_WITH_TIMEOUT(element.mpGetFadeValue(), 1.0f, 5000);
        // This pixel was transparent in the first pixmap, so opaque blue shows that the second one
        // has fully replaced it.
        QCOMPARE(paintElement(element).pixel(7, 3), qRgba(0, 0, 255, 255));
    }

    void alphaHitTest()
    {
        PixmapUserInterfaceElement element;
        element.mpSetPixmap(halfOpaquePixmap(), 0, cEaseOut);
        element.mpSetGeometry(QRect(20, 30, 10, 10), 0, cEaseOut);
        paintElement(element);
        QCOMPARE(element.mpElementAt(20, 30), &element);
        // The rectangle covers x 20 to 29 and y 30 to 39, so this is the last opaque column in the
        // last row. Next come a transparent pixel inside it, x = 25, then a point just left of it
        // and one just below.
        QCOMPARE(element.mpElementAt(24, 39), &element);
        QCOMPARE(element.mpElementAt(25, 30), nullptr);
        QCOMPARE(element.mpElementAt(19, 30), nullptr);
        QCOMPARE(element.mpElementAt(20, 40), nullptr);
    }

    void invisibleRectangleRendersNothingAndIsNeverHit()
    {
        PixmapUserInterfaceElement element;
        QPixmap opaque(10, 10);
        opaque.fill(Qt::red);
        element.mpSetPixmap(opaque, 0, cEaseOut);
        paintElement(element);
        // Shows that the pixmap can be hit, so the misses below come from the rectangle alone.
        QCOMPARE(element.mpElementAt(5, 5), &element);

        // The right edge lies left of the left one: the width is 3 - 5 + 1 = -1. The points tried
        // below include both sides of this reversed span and the element's former place.
        element.mpSetGeometry(QRect(QPoint(5, 5), QPoint(3, 10)), 0, cEaseOut);
        const QImage canvas = paintElement(element);
        QImage empty(canvas.size(), QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        QCOMPARE(canvas, empty);
        for (const QPoint &p : {QPoint(5, 5), QPoint(3, 5), QPoint(4, 8), QPoint(0, 0)})
            QCOMPARE(element.mpElementAt(p.x(), p.y()), nullptr);
    }

    void blendLeavesMismatchedImagesAlone_data()
    {
        QTest::addColumn<QImage>("source");
        QImage other(3, 1, QImage::Format_ARGB32);
        other.fill(Qt::white);
        QTest::newRow("size") << other;
        // RGB32 also has four bytes per pixel, so comparing sizes in bytes would not tell it from
        // the destination's ARGB32.
        QImage rgb(2, 1, QImage::Format_RGB32);
        rgb.fill(Qt::white);
        QTest::newRow("format") << rgb;
        QTest::newRow("premultiplied") << rgb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    void blendLeavesMismatchedImagesAlone()
    {
        QFETCH(QImage, source);
        QImage destination = bytesImage(QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
        // A deep copy, needed because the blend writes into the destination. White at half weight
        // would change these low bytes: 1 would become 128.
        const QByteArray before(reinterpret_cast<const char *>(destination.constBits()), 8);
        gfBlendImages(destination, source, 0.5f, 0.5f);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(destination.constBits()), 8), before);
    }

    void blendTruncatesWeightedBytes()
    {
        // source, destination and 0.25 × source + 0.75 × destination truncated, worked out by hand.
        const uchar source[] = {255, 0, 1, 3, 200, 101, 255, 0};
        const uchar destination[] = {0, 255, 2, 1, 100, 7, 255, 0};
        // The sum is truncated, not each product: 3 × 0.25 + 1 × 0.75 = 1.5 gives 1, where
        // truncated products would give 0. Likewise 255 with 255 stays 255 instead of 254.
        const uchar expected[] = {63, 191, 1, 1, 125, 30, 255, 0};
        QImage to = bytesImage(QByteArray(reinterpret_cast<const char *>(destination), 8));
        const QImage from = bytesImage(QByteArray(reinterpret_cast<const char *>(source), 8));
        // The destination comes first, and so does its weight.
        gfBlendImages(to, from, 0.75f, 0.25f);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(to.constBits()), 8),
                 QByteArray(reinterpret_cast<const char *>(expected), 8));
    }
};

// QPixmap and QWidget need a GUI application object, which this macro creates before the tests
// run.
QTEST_MAIN(TestPopupElements)
#include "tst_PopupElements.moc"
