/*
 * Tests the reference-counted frame items, the wrappers that hold them, the image buffer built on
 * the same idea, and the cursor's copy constructor. Items are created with new and not deleted by
 * the tests: the last release must do it, and the destructor of CountedItem raises a global
 * counter that shows when it happened. That counter is shared by the whole program, so it is reset
 * before every test function and data row.
 */
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "TVKCursor.h"
#include "TVKScreenGrabberDataWrapper.h"
#include "TVKScreenGrabberImage.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {
// Counts destructions so tests can see exactly when an item goes.
std::atomic<int> gDeleted{0};
struct CountedItem : TVKScreenGrabberDataBase
{
    using TVKScreenGrabberDataBase::TVKScreenGrabberDataBase;
    ~CountedItem() override { ++gDeleted; }
};
} // namespace

class Emitter : public QObject
{
    Q_OBJECT
signals:
    void sgData(TVKScreenGrabberDataWrapper data);
};

class Receiver : public QObject
{
    Q_OBJECT
public:
    // Raised in a worker thread while the test thread polls it, hence atomic.
    std::atomic<int> received{0};
public slots:
    // The wrapper arrives by value, so this parameter has its own hold on the item until the slot
    // has returned.
    void mpOnData(TVKScreenGrabberDataWrapper data)
    {
        if (data.mpGetData())
            ++received;
    }
};

class TestFrameItems : public QObject
{
    Q_OBJECT
private slots:
    void init() { gDeleted = 0; }
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void holders_data()
    {
        // Each step locks ("+name") or unlocks ("-name"); the item is checked after every step.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("ownersAfter");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("two names, first released")
            << QStringList{"+a", "+b", "-a"} << QStringList{"b"} << false;
        QTest::newRow("two names, both released")
            << QStringList{"+a", "+b", "-a", "-b"} << QStringList{} << true;
        QTest::newRow("anonymous holds count but are not listed")
            << QStringList{"+", "+a", "-a"} << QStringList{} << false;
        QTest::newRow("anonymous last release deletes") << QStringList{"+", "-"} << QStringList{} << true;
        // Two holds minus one release leave one, although both names stay listed: the count and
        // the name list are separate, and the count alone decides the deletion.
        QTest::newRow("unknown name still counts down")
            << QStringList{"+a", "+b", "-x"} << QStringList{"a", "b"} << false;
        QTest::newRow("unknown name can release the last hold")
            << QStringList{"+a", "-x"} << QStringList{} << true;
        QTest::newRow("same name twice") << QStringList{"+a", "+a", "-a"} << QStringList{"a"} << false;
    }

    void holders()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, ownersAfter);
        QFETCH(bool, deleted);
        // The item starts without a hold, so each "+" step adds the first or a further one, and
        // the release that brings the count to zero deletes it.
        auto *item = new CountedItem(1);
        for (const QString &step : steps) {
            if (step.startsWith('+'))
                item->mpLock(step.mid(1));
            else
                item->mpUnlock(step.mid(1));
        }
        // Compared once, after the last step. The item may be touched again only if it was not
        // expected to be gone.
        QCOMPARE(gDeleted.load(), deleted ? 1 : 0);
        if (!deleted) {
            QCOMPARE(item->mpGetLockOwners(), ownersAfter);
            // Releases the holds that the steps left over, so the item does not leak. An anonymous
            // release counts down whatever names are listed; the loop ends when the destructor
            // raises the counter.
            while (gDeleted == 0)
                item->mpUnlock(QString());
        }
    }

    void inUseMeansMoreThanThePoolsHold()
    {
        // One hold, as a pool would keep, does not count as use; the second one does, and
        // releasing it makes the item idle again without deleting it.
        auto *item = new CountedItem(3);
        item->mpLock(QString());
        QVERIFY(!item->mpIsInUse());
        item->mpLock(QStringLiteral("TVKScreenGrabber"));
        QVERIFY(item->mpIsInUse());
        item->mpUnlock(QStringLiteral("TVKScreenGrabber"));
        QVERIFY(!item->mpIsInUse());
        item->mpUnlock(QString());
        QCOMPARE(gDeleted.load(), 1);
    }

    void wrapperCopiesHoldUnderNumberedNames()
    {
        auto *item = new CountedItem(1);
        {
            // The inner scope ends the three wrappers, and with them the three holds, before the
            // deletion is checked. A copy of a copy takes the next free number after the base
            // name, so the third is "_02" and does not get a second suffix.
            TVKScreenGrabberDataWrapper first(QStringLiteral("TVKEncodingElement"), item);
            TVKScreenGrabberDataWrapper second(first);
            TVKScreenGrabberDataWrapper third(second);
            QCOMPARE(item->mpGetLockOwners(), (QStringList{"TVKEncodingElement_00", "TVKEncodingElement_01",
                                                           "TVKEncodingElement_02"}));
            QCOMPARE(third.mpGetData(), item);
        }
        QCOMPARE(gDeleted.load(), 1);
    }

    void wrapperAssignment()
    {
        auto *a = new CountedItem(1);
        auto *b = new CountedItem(2);
        TVKScreenGrabberDataWrapper wa(QStringLiteral("A"), a);
        TVKScreenGrabberDataWrapper wb(QStringLiteral("B"), b);
        // Expecting A_01 where the first hold was A_00 shows the order: the new hold is taken
        // under the next number before the old one is dropped. The other way round the count would
        // touch zero and the item would be deleted.
        wa = wa; // self-assignment must not free the only hold
        QCOMPARE(gDeleted.load(), 0);
        QCOMPARE(a->mpGetLockOwners(), QStringList{"A_01"});
        wa = wb; // releases a, holds b twice
        QCOMPARE(gDeleted.load(), 1);
        QCOMPARE(b->mpGetLockOwners(), (QStringList{"B_00", "B_01"}));
        TVKScreenGrabberDataWrapper empty;
        QCOMPARE(empty.mpGetHolderName(), QStringLiteral("TVKScreenGrabberDataWrapper_00"));
        // Assigning an empty wrapper only releases. The first assignment leaves b with one hold,
        // the second drops it, which brings the counter from 1 to 2.
        wb = empty;
        wa = empty;
        QCOMPARE(gDeleted.load(), 2);
    }

    // Sends 200 items through queued connections to two threads, so holds are taken and released
    // concurrently. Each item reaches both receivers but must be deleted once, which makes 200
    // deletions and not 400.
    void queuedSignalToTwoThreadsDeletesOnce()
    {
        Emitter emitter;
        QThread t1, t2;
        Receiver r1, r2;
        r1.moveToThread(&t1);
        r2.moveToThread(&t2);
        connect(&emitter, &Emitter::sgData, &r1, &Receiver::mpOnData, Qt::QueuedConnection);
        connect(&emitter, &Emitter::sgData, &r2, &Receiver::mpOnData, Qt::QueuedConnection);
        t1.start();
        t2.start();
        const int frames = 200;
        for (int i = 0; i < frames; ++i) {
            // The local wrapper ends with each pass, often before a receiver has run; from then on
            // only the copies in the queued events keep the item alive.
            TVKScreenGrabberDataWrapper wrapper(QStringLiteral("sgVideoDataAvailable"), new CountedItem(i));
            emit emitter.sgData(wrapper);
        }
        QTRY_COMPARE(r1.received.load(), frames);
        QTRY_COMPARE(r2.received.load(), frames);
        // Both threads must have ended before the receivers and the QThread objects go out of
        // scope, since destroying a running QThread is fatal.
        t1.quit();
        t2.quit();
        t1.wait();
        t2.wait();
        // A receiver counts an item before its own wrapper is gone, so full receive counts do not
        // yet prove that all items are deleted.
        QTRY_COMPARE(gDeleted.load(), frames);
    }

    void imageGeometry_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("bytesPerLine");
        QTest::addColumn<int>("size");
        // 1001 pixels of 3 bytes make 3003, padded to 3004 for four-byte alignment; ten rows make
        // 30040.
        QTest::newRow("RGB888 padded rows") << 1001 << 10 << int(QImage::Format_RGB888) << 3004 << 30040;
        QTest::newRow("RGB32 1080p") << 1920 << 1080 << int(QImage::Format_RGB32) << 7680 << 8294400;
        QTest::newRow("ARGB32") << 3 << 2 << int(QImage::Format_ARGB32) << 12 << 24;
    }

    void imageGeometry()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, format);
        QFETCH(int, bytesPerLine);
        QFETCH(int, size);
        TVKScreenGrabberImage image(1);
        QCOMPARE(image.mpGetSize(), QSize(0, 0));
        QVERIFY(!image.mpGetBuffer());
        QVERIFY(image.mpSetProperties(width, height, QImage::Format(format)));
        QCOMPARE(image.mpGetBytesPerLine(), bytesPerLine);
        QCOMPARE(image.mpGetByteSize(), size);
        QCOMPARE(image.mpGetScanLine(1), image.mpGetBuffer() + bytesPerLine);
    }

    void imageBufferKeptOnShrinkZeroedOnGrow()
    {
        TVKScreenGrabberImage image(1);
        QVERIFY(image.mpSetProperties(100, 100, QImage::Format_RGB32));
        memset(image.mpGetBuffer(), 0xAB, image.mpGetByteSize());
        uchar *buffer = image.mpGetBuffer();
        // 10x10 needs 400 bytes and fits into the 40000 already there, so buffer, capacity and old
        // bytes stay. The later 200x100 needs 80000, which forces a new, zeroed buffer.
        QVERIFY(image.mpSetProperties(10, 10, QImage::Format_RGB32));
        QCOMPARE(image.mpGetBuffer(), buffer);
        QCOMPARE(image.mpGetCapacity(), 40000);
        QCOMPARE(image.mpGetBuffer()[0], uchar(0xAB)); // neither shrunk nor cleared
        QVERIFY(image.mpSetProperties(200, 100, QImage::Format_RGB32));
        QCOMPARE(image.mpGetCapacity(), 80000);
        for (int i = 0; i < image.mpGetByteSize(); ++i)
            QCOMPARE(image.mpGetBuffer()[i], uchar(0));
    }

    void imageReserveGrowsKeepingThePixels()
    {
        TVKScreenGrabberImage image(1);
        QVERIFY(image.mpSetProperties(10, 10, QImage::Format_RGB32));
        memset(image.mpGetBuffer(), 0xAB, image.mpGetByteSize());
        // Reserving changes the capacity and not the size: 20x10 at 4 bytes gives 800, of which
        // the first 400 keep the old pixels and the rest are zero.
        QVERIFY(image.mpReserve(20, 10, QImage::Format_RGB32));
        QCOMPARE(image.mpGetSize(), QSize(10, 10));
        QCOMPARE(image.mpGetCapacity(), 800);
        for (int i = 0; i < image.mpGetCapacity(); ++i)
            QCOMPARE(image.mpGetBuffer()[i], uchar(i < 400 ? 0xAB : 0));
        // Room enough: nothing moves; then growing into it keeps the pixels.
        uchar *buffer = image.mpGetBuffer();
        QVERIFY(image.mpReserve(5, 5, QImage::Format_RGB32));
        QVERIFY(image.mpSetProperties(20, 10, QImage::Format_RGB32));
        QCOMPARE(image.mpGetBuffer(), buffer);
        QCOMPARE(image.mpGetBuffer()[399], uchar(0xAB));
        // Too large: answered false, the image stays whole.
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        QVERIFY(!image.mpReserve(60000, 60000, QImage::Format_RGB32));
        QVERIFY(!image.mpReserve(-1, 4, QImage::Format_RGB32));
        QVERIFY(sink->contains(QStringLiteral("[TVKScreenGrabberImage::mpReserve] Invalid image size -1x4.")));
        sink->detach();
        QCOMPARE(image.mpGetBuffer(), buffer);
        QCOMPARE(image.mpGetSize(), QSize(20, 10));
    }

    void imageFailuresKeepTheImage()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        TVKScreenGrabberImage image(1);
        QVERIFY(image.mpSetProperties(16, 16, QImage::Format_RGB32));
        uchar *buffer = image.mpGetBuffer();

        // Too large to allocate: answered false, the old image stays whole.
        QVERIFY(!image.mpSetProperties(60000, 60000, QImage::Format_RGB32));
        QCOMPARE(image.mpGetSize(), QSize(16, 16));
        QCOMPARE(image.mpGetBuffer(), buffer);
        QCOMPARE(image.mpGetBytesPerLine(), 64);
        QCOMPARE(image.mpGetByteSize(), 1024);
        // The byte count, 60000 * 60000 * 4, is beyond 32 bits, so the message is right only if
        // the size is computed in 64 bits.
        QVERIFY(sink->contains(
            QStringLiteral("Could not allocate 14400000000 bytes for image with format 60000:60000:4.")));

        // Unknown format: logged, accepted with size 0.
        QVERIFY(image.mpSetProperties(16, 16, QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(image.mpGetByteSize(), 0);
        QVERIFY(sink->contains(
            QStringLiteral("Unhandled image format 6 in TVKScreenGrabberImage::mpSetProperties.")));
    }

    void imageToQImageAndTimestamp()
    {
        static qint64 now = 1234;
        // The clock is a plain function with a context pointer; here it reads the variable above,
        // so the test decides the time. Without a clock the timestamp stays 0.
        TVKScreenGrabberImage image(
            1, [](void *ctx) { return *static_cast<qint64 *>(ctx); }, &now);
        QVERIFY(image.mpSetProperties(2, 2, QImage::Format_RGB32));
        // On a little-endian machine an RGB32 pixel stores blue first, so byte 4 of the row is the
        // blue of the second pixel.
        image.mpGetScanLine(1)[4] = 0x7F; // blue of pixel (1, 1)
        const QImage copy = image.mpToQImage();
        QCOMPARE(copy.size(), QSize(2, 2));
        QCOMPARE(qBlue(copy.pixel(1, 1)), 0x7F);
        image.mpUpdateTimestamp();
        QCOMPARE(image.mpGetTimestamp(), qint64(1234));
        TVKScreenGrabberImage noClock(2);
        noClock.mpUpdateTimestamp();
        QCOMPARE(noClock.mpGetTimestamp(), qint64(0));
    }

    void cursorCopiesFieldsNotMutex()
    {
        TVKCursor cursor;
        cursor.mvVisible = true;
        cursor.mvHotSpotX = 3;
        cursor.mvColorImage = QImage(4, 4, QImage::Format_ARGB32);
        cursor.mvMutex.lock();
        TVKCursor copy(cursor); // must not deadlock or copy the lock state
        // tryLock succeeds only if the copy got a fresh, unlocked mutex. It then has to be
        // unlocked, because a mutex must not be destroyed while locked.
        QVERIFY(copy.mvMutex.tryLock());
        copy.mvMutex.unlock();
        cursor.mvMutex.unlock();
        QVERIFY(copy.mvVisible);
        QCOMPARE(copy.mvHotSpotX, 3);
        QCOMPARE(copy.mvColorImage.size(), QSize(4, 4));
        QVERIFY(QMetaType::type("TVKCursor") != QMetaType::UnknownType);
    }
};

QTEST_GUILESS_MAIN(TestFrameItems)
#include "tst_FrameItems.moc"
