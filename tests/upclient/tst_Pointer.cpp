/*
 * Tests the pointer's way from sampling to the Base Unit in two halves. The first runs the mouse
 * grabber's worker on a scripted cursor source, one tick at a time, and reads its signals; one
 * test uses the whole grabber with its thread to check the order in which things end. The second
 * connects a client's pointer module to a test Base Unit through a pair of memory channels and
 * reads the events that arrive there. Shapes are known by their handle in both halves: the worker
 * caches them scaled, and the protocol handler sends each one's pictures once until it is reset.
 */
#include "BaseHarness.h"
#include "ButtonIdentity.h"
#include "CapturingLogSink.h"
#include "MemoryChannel.h"
#include "PointerModuleClient.h"
#include "TestClient.h"
#include "UPMouseGrabber.h"
#include "UPPointerProtocolHandler.h"
#include "UnifiedBaseUnit.h"
#include "platform/fake/FakeCursorSource.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>

using namespace unifiedprotocol;

namespace {

// A 16 by 16 shape, so a factor of 0.5 gives 8 by 8 without a remainder in the size checks.
platform::CursorBitmaps colourShape(quint32 handle)
{
    platform::CursorBitmaps shape;
    shape.handle = handle;
    shape.hotSpotX = 4;
    shape.hotSpotY = 6;
    shape.colour = QImage(16, 16, QImage::Format_ARGB32);
    shape.colour.fill(qRgba(200, 30, 30, 255));
    shape.mask = QImage(16, 16, QImage::Format_Mono);
    shape.mask.fill(0);
    return shape;
}

// The worker on the test's thread, reading a scripted pointer.
struct Sampler
{
    // Shared between the test and the cursor source: the test changes the position here and the
    // worker sees it at its next sample.
    std::shared_ptr<platform::FakeCursorSource::State> state =
        std::make_shared<platform::FakeCursorSource::State>();
    std::shared_ptr<std::atomic<bool>> onInput = std::make_shared<std::atomic<bool>>(true);
    // Declared before the spies and so destroyed after them.
    std::unique_ptr<UPMouseGrabberWorker> worker;
    std::unique_ptr<QSignalSpy> moves;
    std::unique_ptr<QSignalSpy> resets;

    Sampler()
    {
        state->shape = colourShape(11);
        TVKCursorSampling sampling;
        auto shared = state;
        // The lambda has its own share of the state, so the source can be made at any time the
        // worker asks and does not depend on the sampler object.
        sampling.source = [shared] { return std::make_unique<platform::FakeCursorSource>(shared); };
        auto input = onInput;
        sampling.onInputDesktop = [input] { return input->load(); };
        worker = std::make_unique<UPMouseGrabberWorker>(sampling);
        moves = std::make_unique<QSignalSpy>(worker.get(), &TVKMouseGrabberWorker::sgMouseChanged);
        resets = std::make_unique<QSignalSpy>(worker.get(), &TVKMouseGrabberWorker::sgResetMouseCursors);
        // Comes last, so that the source can be created from a complete description and the spies
        // already listen to anything the worker reports.
        worker->init();
    }
    // One tick of the worker's timer.
    void sample() { QVERIFY(QMetaObject::invokeMethod(worker.get(), "onTimeout", Qt::DirectConnection)); }
    // Needs at least one report; taking the last entry of an empty list is not allowed. The first
    // two signal arguments are the coordinates and the third is the cursor.
    QPoint lastPosition() const
    {
        const QList<QVariant> &last = moves->last();
        return QPoint(last.at(0).toInt(), last.at(1).toInt());
    }
    TVKCursor lastCursor() const { return moves->last().at(2).value<TVKCursor>(); }
};

// A client's pointer module and the test Base Unit on an in-memory pair; the Base Unit names the
// started pointer "1".
struct PointerSession
{
    // Both sides get their box types and capabilities before they start, since these are what they
    // exchange on connecting. Pointer is offered as server by the Base Unit and as client by the
    // other side, so the two roles fit together.
    PointerSession()
    {
        auto pair = MemoryChannel::createPair();
        clientEnd = pair.first;
        baseUnitEnd = pair.second;
        Capabilities server;
        server.optionalModules.push_back(ModuleCapability{ModuleType::Pointer, {RoleType::Server}});
        Capabilities client;
        client.optionalModules.push_back(ModuleCapability{ModuleType::Pointer, {RoleType::Client}});
        baseUnit.reset(new UnifiedBaseUnit(&platform, baseUnitEnd, ButtonIdentity()));
        baseUnit->setSupportedBoxTypes({AUTHENTICATION_NULL});
        baseUnit->setCapabilities(server);
        baseUnit->setPointerIdPrefix("");
        testClient.reset(new TestClient(&platform, clientEnd, ButtonIdentity()));
        testClient->setOfferedBoxTypes({AUTHENTICATION_NULL});
        testClient->setBaseModuleListener(&base, client);
        baseUnit->start();
        testClient->start();
        // Lets the connection be made first; only then can the module set-up be requested, and
        // that needs another round to be answered.
        pump();
        ModulesSetup setup;
        setup.modules = {ModuleType::Pointer};
        testClient->protocol().getBaseModule()->setupModules(setup, 0);
        pump();
        // The cast would pass a null pointer through unchanged, which is why the test checks the
        // module before it builds a handler on it.
        module = static_cast<PointerModuleClient *>(
            testClient->protocol().getOptionalModule(ModuleType::Pointer, RoleType::Client));
    }
    // The order is spelled out because the members' own order would not do: the listener is
    // declared after the test client and would be destroyed before it, while the client still
    // refers to it. The handler goes first since it uses the client's module.
    ~PointerSession()
    {
        handler.reset();
        testClient.reset();
        baseUnit.reset();
    }
    // Up to 20 rounds, each moving the waiting messages across and the fake clock on by one step,
    // as an answer may itself cause further messages. It stops early if the client's end is
    // closed.
    void pump()
    {
        for (int i = 0; i < 20 && clientEnd->isOpen(); ++i) {
            deliverAll(clientEnd, baseUnitEnd);
            platform.advance(1);
        }
    }
    // Builds a new list of everything received since the start, so a test must skip the events it
    // has already checked.
    QStringList events() const
    {
        QStringList out;
        for (const std::string &e : baseUnit->pointerEvents())
            out << QString::fromStdString(e);
        return out;
    }

    FakePlatform platform;
    MemoryChannel *clientEnd;
    MemoryChannel *baseUnitEnd;
    std::unique_ptr<UnifiedBaseUnit> baseUnit;
    std::unique_ptr<TestClient> testClient;
    RecordingBaseListener base;
    PointerModuleClient *module = nullptr;
    std::unique_ptr<UPPointerProtocolHandler> handler;
};

// The three pictures are plain blue, black and white, so that the receiving side can tell them
// apart and see that they arrive in the right order.
TVKCursor cursor(quint32 handle, bool visible = true)
{
    TVKCursor c;
    c.mvVisible = visible;
    c.mvHandle = handle;
    c.mvColorImage = QImage(8, 8, QImage::Format_ARGB32);
    c.mvColorImage.fill(qRgba(0, 0, 255, 255));
    c.mvAndMask = QImage(8, 8, QImage::Format_RGB888);
    c.mvAndMask.fill(Qt::black);
    c.mvXorMask = QImage(8, 8, QImage::Format_RGB888);
    c.mvXorMask.fill(Qt::white);
    c.mvHotSpotX = 1;
    c.mvHotSpotY = 2;
    return c;
}

} // namespace

class TestPointer : public QObject
{
    Q_OBJECT
private slots:
    // The cursor travels as a signal argument, and the spies can record it only if its type is
    // known to Qt's meta type system.
    void initTestCase() { qRegisterMetaType<TVKCursor>("TVKCursor"); }

    void positionsAreTransformed()
    {
        Sampler s;
        s.worker->setTransformation(100, 50, 0.5f, 0.5f);
        // With offset 100, 50 and factor 0.5 the position becomes (301 - 100) * 0.5 = 100.5 and
        // (151 - 50) * 0.5 = 50.5, which are reported as 100 and 50.
        s.state->setPosition(301, 151);
        s.sample();
        QCOMPARE(s.moves->count(), 1);
        QCOMPARE(s.lastPosition(), QPoint(100, 50));
        QVERIFY(s.lastCursor().mvVisible);
        QCOMPARE(s.lastCursor().mvHandle, 11u);
        // The shape is cached scaled like the picture.
        QCOMPARE(s.lastCursor().mvColorImage.size(), QSize(8, 8));
        // Unchanged: nothing until asked.
        s.sample();
        QCOMPARE(s.moves->count(), 1);
        // Makes the next sample report even though neither position nor shape has changed; the
        // report itself still comes from the tick.
        s.worker->sendMousePosition();
        s.sample();
        QCOMPARE(s.moves->count(), 2);
    }

    void offTheInputDesktopOneHiddenReport()
    {
        Sampler s;
        s.worker->setTransformation(100, 50, 0.5f, 0.5f);
        s.state->setPosition(300, 200);
        s.sample();
        // Three ticks follow away from the input desktop, but only the first may report, which
        // brings the count from 1 to 2. The hidden pointer is put at screen position 0, 0, and
        // that becomes (0 - 100) * 0.5 = -50 and (0 - 50) * 0.5 = -25.
        s.onInput->store(false);
        s.sample();
        s.sample();
        s.sample();
        QCOMPARE(s.moves->count(), 2);
        QCOMPARE(s.lastPosition(), QPoint(-50, -25));
        QVERIFY(!s.lastCursor().mvVisible);
        // Back on the input desktop the pointer is reported again although it has not moved: (300
        // - 100) * 0.5 = 100 and (200 - 50) * 0.5 = 75.
        s.onInput->store(true);
        s.sample();
        QCOMPARE(s.moves->count(), 3);
        QCOMPARE(s.lastPosition(), QPoint(100, 75));
    }

    // Going, the worker reports the pointer hidden at the picture's origin, and says so under its own
    // name.
    void goodbyeAtTheOrigin()
    {
        CapturingLogSink *log = CapturingLogSink::attach(0);
        Sampler s;
        s.worker->setTransformation(100, 50, 0.5f, 0.5f);
        s.sample();
        // The destructor itself emits the second report. The spies keep what they recorded, so it
        // can still be read once the worker is gone.
        s.worker.reset();
        const QStringList lines = log->messages().filter(QStringLiteral("MouseGrabberWorker::~"));
        // Detached before the comparisons, because a failing one leaves the function at once and
        // would skip this line.
        log->detach();
        QCOMPARE(lines, (QStringList{QStringLiteral("[UPMouseGrabberWorker::~UPMouseGrabberWorker] Begin"),
                                     QStringLiteral("[UPMouseGrabberWorker::~UPMouseGrabberWorker] End")}));
        QCOMPARE(s.moves->count(), 2);
        QCOMPARE(s.lastPosition(), QPoint(-50, -25));
        QVERIFY(!s.lastCursor().mvVisible);
    }

    // Only a new horizontal factor empties the cache and has the shapes sent again; a new vertical
    // factor alone keeps the shapes as they were cached.
    void horizontalScaleFactorClearsTheCache_data()
    {
        QTest::addColumn<float>("sx");
        QTest::addColumn<float>("sy");
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("height");
        // Heights follow from the 16 pixel shape. With the vertical factor alone the cached shape
        // is kept at 16; with the horizontal one alone it is read again and scaled by 1.0 in
        // height, so 16 once more; with both it is read again at 16 * 0.5 = 8.
        QTest::newRow("vertical alone") << 1.0f << 0.5f << 0 << 16;
        QTest::newRow("horizontal alone") << 0.5f << 1.0f << 1 << 16;
        QTest::newRow("both") << 0.5f << 0.5f << 1 << 8;
        QTest::newRow("offset alone") << 1.0f << 1.0f << 0 << 16;
    }
    void horizontalScaleFactorClearsTheCache()
    {
        QFETCH(float, sx);
        QFETCH(float, sy);
        QFETCH(int, resets);
        QFETCH(int, height);
        Sampler s;
        // Puts shape 11 into the cache at the original scale, so there is something the new
        // transformation can clear or keep.
        s.sample();
        QVERIFY(s.worker->mfIsCursorCached(11));
        // The offset of 3 differs from the start in every row, so even "offset alone" is a real
        // change of the transformation.
        s.worker->setTransformation(3, 0, sx, sy);
        QCOMPARE(s.resets->count(), resets);
        QCOMPARE(s.worker->mfIsCursorCached(11), resets == 0);
        s.sample(); // reported again (forced), with a shape read anew when cleared
        QCOMPARE(s.moves->count(), 2);
        QCOMPARE(s.lastCursor().mvColorImage.height(), height);
    }

    // Going, the grabber has its worker deleted in the worker's thread while that thread still runs,
    // then ends the thread and leaves the thread object to the owner's thread's deferred deletions.
    void grabberDeletesItsWorkerBeforeItsThreadEnds()
    {
        CapturingLogSink *log = CapturingLogSink::attach(0);
        auto shared = std::make_shared<platform::FakeCursorSource::State>();
        shared->shape = colourShape(11);
        TVKCursorSampling sampling;
        sampling.source = [shared] { return std::make_unique<platform::FakeCursorSource>(shared); };
        auto grabber = std::make_unique<UPMouseGrabber>(nullptr, sampling);
        // Becomes null by itself when the thread object is deleted, which lets the end of the test
        // see the exact moment of deletion.
        QPointer<QThread> thread = grabber->worker()->thread();
        QVERIFY(thread && thread != QThread::currentThread());
        std::mutex lock;
        QStringList order;
        // Called from the worker's thread while the list belongs to the test, hence the lock. The
        // added word tells whether the call ran in the grabber's thread ("there") or elsewhere
        // ("here").
        const auto note = [&lock, &order, &thread](const QString &what) {
            std::lock_guard<std::mutex> locker(lock);
            order << what + (QThread::currentThread() == thread.data() ? QStringLiteral(" there")
                                                                       : QStringLiteral(" here"));
        };
        // A direct connection runs the lambda in whichever thread destroys the worker; a queued
        // one would move the call and hide what is being tested.
        QObject::connect(
            grabber->worker(), &QObject::destroyed, grabber->worker(), [&] { note("worker gone"); },
            Qt::DirectConnection);
        QObject::connect(
            thread, &QThread::finished, thread, [&] { note("thread finished"); }, Qt::DirectConnection);
        grabber->mpStart();
        // Returns only after the thread has finished, so both notes are in the list when it is
        // compared.
        grabber.reset();
        {
            std::lock_guard<std::mutex> locker(lock);
            QCOMPARE(order, (QStringList{"worker gone there", "thread finished there"}));
        }
        QVERIFY(thread);
        QVERIFY(thread->isFinished());
        // No event loop is running here, so the deferred deletion has to be carried out by hand.
        // Before this line the finished thread object must still exist, and after it the pointer
        // must be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!thread);
        const QStringList lines = log->messages().filter(QStringLiteral("MouseGrabber"));
        log->detach();
        // The whole sequence is compared, which also fixes that the worker's two lines fall
        // between the stop and the end of the grabber's destructor.
        QCOMPARE(lines, (QStringList{QStringLiteral("[UPMouseGrabber::mpStart] Starting mouse grabber."),
                                     QStringLiteral("[UPMouseGrabber::~UPMouseGrabber] Begin"),
                                     QStringLiteral("[UPMouseGrabber::mpStop] Stopping mouse grabber."),
                                     QStringLiteral("[UPMouseGrabberWorker::~UPMouseGrabberWorker] Begin"),
                                     QStringLiteral("[UPMouseGrabberWorker::~UPMouseGrabberWorker] End"),
                                     QStringLiteral("[UPMouseGrabber::~UPMouseGrabber] End")}));
    }

    // The first appearance of a shape carries its pictures as PNG; then only coordinates.
    void shapesOnceThenCoordinates()
    {
        PointerSession p;
        QVERIFY(p.module);
        p.handler = std::make_unique<UPPointerProtocolHandler>(nullptr, p.module);
        p.pump();
        // Building the handler already starts the pointer; no position has been set yet.
        QCOMPARE(p.events(), QStringList{"start full "});

        p.handler->setPointerState(10, 20, cursor(7));
        p.pump();
        // Index 0 is the start event. A missing entry gives an empty text here, so the check below
        // fails with a message instead of an invalid access.
        const QString description = p.events().value(1);
        QVERIFY2(description.startsWith(QStringLiteral("description 7 ")), qPrintable(description));
        // The rest of the event holds three byte counts divided by slashes, one for each picture.
        const QStringList sizes = description.section(' ', 2).split('/');
        QCOMPARE(sizes.size(), 3);
        const std::string &bytes = p.baseUnit->cursorBytes();
        // The pictures lie one after another in a single block, so each starts where the sizes
        // before it add up to. A wrong size would spoil the decoding of the next picture.
        int at = 0;
        // In the order they are sent: the colour image, the AND mask and the XOR mask.
        const QList<QColor> expected{QColor(0, 0, 255), Qt::black, Qt::white};
        for (int i = 0; i < 3; ++i) {
            const int size = sizes[i].toInt();
            const QImage image = QImage::fromData(QByteArray::fromRawData(bytes.data() + at, size), "PNG");
            QVERIFY2(!image.isNull(), qPrintable(QString::number(i)));
            QCOMPARE(image.size(), QSize(8, 8));
            QCOMPARE(QColor(image.pixel(3, 3)), expected[i]);
            at += size;
        }

        // Shape 7 is known by now, so a move and a change to hidden need only coordinates. Shape 8
        // is new and brings a description, and going back to 7 does not.
        p.handler->setPointerState(11, 21, cursor(7));
        p.handler->setPointerState(12, 22, cursor(7, false));
        p.handler->setPointerState(30, 30, cursor(8));
        p.handler->setPointerState(31, 31, cursor(7));
        p.pump();
        // Leaves out the start event and the first description, which were checked above.
        const QStringList after = p.events().mid(2);
        QCOMPARE(after.value(0), QStringLiteral("coordinates 11,21,1"));
        QCOMPARE(after.value(1), QStringLiteral("coordinates 12,22,0"));
        QVERIFY2(after.value(2).startsWith(QStringLiteral("description 8 ")), qPrintable(after.value(2)));
        QCOMPARE(after.size(), 4); // the known shape 7 comes back without a description
        // Forgets which shapes the peer has, so shape 7 is described again at its next use.
        p.handler->resetSentCursors();
        p.handler->setPointerState(32, 32, cursor(7));
        p.pump();
        QVERIFY2(p.events().last().startsWith(QStringLiteral("description 7 ")),
                 qPrintable(p.events().last()));
    }
};

// No GUI application is needed, as the cursor shapes are plain QImage objects and the pointer
// comes from a fake source.
QTEST_GUILESS_MAIN(TestPointer)
#include "tst_Pointer.moc"
