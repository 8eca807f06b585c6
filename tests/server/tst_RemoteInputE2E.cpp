#include "CapturingLogSink.h"
#include "ClassicBaseUnitEmulator.h"
#include "GrabberFixtures.h"
#include "QuietWorkers.h"
#include "TVKClientConnection.h"
#include "TVKKeyboardMouseControl.h"
#include "TVKNetworkConnectionClient.h"
#include "TVKPrefixedConnectionClient.h"
#include "TVKServer.h"
#include "TVKServerSideConnectionHandler.h"
#include "X11TestWindow.h"

#include <QDomDocument>
#include <QTest>

#include <X11/Xlib.h>


// The Base Unit's remote input, from the emulated Base Unit through the sharing server to the X desktop.
class RemoteInputE2ETest : public QObject
{
    Q_OBJECT
private:
    Display *mvDisplay = nullptr;
    CaptureProbe mvProbe;
    std::unique_ptr<QuietWorkers> mvWorkers;
    std::unique_ptr<ClassicBaseUnitEmulator> mvEmulator;
    std::unique_ptr<TVKNetworkConnectionClient> mvNetwork;
    std::unique_ptr<TVKPrefixedConnectionClient> mvPrefixed;
    std::unique_ptr<TVKServer> mvServer;
    CapturingLogSink *mvLog = nullptr;

    TVKClientConnection *session() const
    {
        const auto sessions = mvServer->mpGetPrivate()->mfGetConnectionHandler()->mpGetConnections();
        return sessions.isEmpty() ? nullptr : sessions.first();
    }
    void sendKey(const QString &document)
    {
        mvEmulator->sendAdminMessage(
            QStringLiteral("<Kavro><Action command='keyEvent' encryptedKeyData='%1'/></Kavro>")
                .arg(mvEmulator->encryptForServer(document)));
    }
    // The images of the Mouse messages that carry a shape.
    QList<QImage> sentShapes() const
    {
        QList<QImage> shapes;
        for (const QString &message : mvEmulator->adminMessages()) {
            QDomDocument document;
            if (!document.setContent(message))
                continue;
            const QDomElement mouse = document.documentElement().firstChildElement(QStringLiteral("Mouse"));
            if (mouse.isNull() || !mouse.hasAttribute(QStringLiteral("colorComponent")))
                continue;
            shapes.append(QImage::fromData(
                QByteArray::fromBase64(mouse.attribute(QStringLiteral("colorComponent")).toLatin1()), "PNG"));
        }
        return shapes;
    }

private slots:
    void initTestCase()
    {
        mvDisplay = XOpenDisplay(nullptr);
        QVERIFY(mvDisplay);
        mvLog = CapturingLogSink::attach(0);
        mvWorkers = std::make_unique<QuietWorkers>(TVKServerWorkerCreators{
            [this](TVKServerPInterface *server, TVKTimestampProxy *clock) -> TVKScreenGrabberThread * {
                return new ProbedGrabberThread(server, clock, &mvProbe);
            },
            {}});
        // Real injection on the display; the local input block is only noted.
        platform::setInputInjectorFactory({});
        mvEmulator = std::make_unique<ClassicBaseUnitEmulator>();
        mvEmulator->setAdminMode(ClassicBaseUnitEmulator::Silent);
        mvNetwork = std::make_unique<TVKNetworkConnectionClient>();
        mvPrefixed = std::make_unique<TVKPrefixedConnectionClient>(mvNetwork.get());
        mvPrefixed->mpSetPrefix(QStringLiteral("P"));
        mvServer = std::make_unique<TVKServer>(false);
        mvServer->mpSetConnectionClient(mvPrefixed.get());
        mvServer->mpSetOutgoingConnections(
            {qMakePair(QStringLiteral("127.0.0.1:%1").arg(mvEmulator->port()), QString())});
        QVERIFY(mvServer->mpStart());
    }
    void cleanupTestCase()
    {
        mvServer.reset();
        mvPrefixed.reset();
        mvNetwork.reset();
        mvEmulator.reset();
        mvWorkers.reset();
        mvLog->detach();
        XCloseDisplay(mvDisplay);
    }

    void inputBeforeAuthenticationMovesNothing()
    {
        XWarpPointer(mvDisplay, None, DefaultRootWindow(mvDisplay), 0, 0, 0, 0, 500, 500);
        XSync(mvDisplay, False);
        QTRY_VERIFY_WITH_TIMEOUT(mvEmulator->hasAdminConnection(), 10000);
        mvEmulator->sendAdminMessage(
            QStringLiteral("<Kavro><Action command='mouseEvent' x='10' y='20' leftDown='true'/></Kavro>"));
        QTRY_VERIFY(mvLog->contains(QStringLiteral("Dropping mouseEvent received before authentication.")));
        QCOMPARE(x11Pointer(mvDisplay), QPoint(500, 500));

        // The Base Unit goes through its script on the next admin connection.
        mvEmulator->setAdminMode(ClassicBaseUnitEmulator::Scripted);
        mvEmulator->closeAdminConnection();
        QTRY_VERIFY_WITH_TIMEOUT(session() && session()->mpIsConnected(), 20000);
        // Input is taken once the control thread, started with the session, runs.
        QTRY_VERIFY(mvServer->mpGetPrivate()->mfGetKeyboardMouseControlThread()->mpIsAcceptingInput());
    }

    void mouseEventMovesAndPresses()
    {
        mvEmulator->sendAdminMessage(
            QStringLiteral("<Kavro><Action command='mouseEvent' x='10' y='20' leftDown='true'/></Kavro>"));
        unsigned buttons = 0;
        QTRY_COMPARE(x11Pointer(mvDisplay, &buttons), QPoint(10, 20));
        QVERIFY(buttons & Button1Mask);
        mvEmulator->sendAdminMessage(
            QStringLiteral("<Kavro><Action command='mouseEvent' x='10' y='20'/></Kavro>"));
        QTRY_VERIFY((x11Pointer(mvDisplay, &buttons), !(buttons & Button1Mask)));
    }

    void keyEventTypesIntoTheFocusedWindow()
    {
        X11TestWindow window(mvDisplay);
        sendKey(QStringLiteral("<k k='65' t='a' m='0' p='true'/>"));
        sendKey(QStringLiteral("<k k='65' t='a' m='0' p='false'/>"));
        QTRY_COMPARE(window.text(), QStringLiteral("a"));
    }

    void ctrlAltDelFails()
    {
        mvEmulator->sendAdminMessage(
            QStringLiteral("<Kavro><Action command='keyCombinationEvent' encryptedKeyData='%1'/></Kavro>")
                .arg(mvEmulator->encryptForServer(QStringLiteral("<k k='ctrlAltDel'/>"))));
        QTRY_VERIFY(
            mvLog->messages().contains(QStringLiteral("Executing key combination <<ctrlAltDel>> failed.")));
    }

    void newRootCursorIsSent()
    {
        XWarpPointer(mvDisplay, None, DefaultRootWindow(mvDisplay), 0, 0, 0, 0, 700, 600);
        static const unsigned char bits[] = {0xff, 0x0f, 0xff, 0x0f, 0xff, 0x0f, 0xff, 0x0f, 0xff, 0x0f,
                                             0xff, 0x0f, 0xff, 0x0f, 0xff, 0x0f, 0xff, 0x0f, 0xff, 0x0f};
        const Window root = DefaultRootWindow(mvDisplay);
        const Pixmap bitmap =
            XCreateBitmapFromData(mvDisplay, root, reinterpret_cast<const char *>(bits), 12, 10);
        XColor black{};
        XColor white{};
        white.red = white.green = white.blue = 0xffff;
        const Cursor cursor = XCreatePixmapCursor(mvDisplay, bitmap, bitmap, &black, &white, 2, 3);
        XDefineCursor(mvDisplay, root, cursor);
        XSync(mvDisplay, False);
        QTRY_VERIFY_WITH_TIMEOUT(!sentShapes().isEmpty() && sentShapes().last().size() == QSize(12, 10),
                                 10000);
        XUndefineCursor(mvDisplay, root);
        XFreeCursor(mvDisplay, cursor);
        XFreePixmap(mvDisplay, bitmap);
    }

    void requestsVideoStopsAndStartsTheGrabber()
    {
        TVKScreenGrabberThread *grabber = mvServer->mpGetPrivate()->mfGetScreenGrabberThread();
        QTRY_VERIFY(grabber->isRunning());
        mvEmulator->sendAdminMessage(
            QStringLiteral("<Kavro><Action command='setRequestsVideo' value='false'/></Kavro>"));
        QTRY_VERIFY(!grabber->isRunning());
        mvEmulator->sendAdminMessage(
            QStringLiteral("<Kavro><Action command='setRequestsVideo' value='true'/></Kavro>"));
        QTRY_VERIFY(grabber->isRunning());
    }
};

QTEST_GUILESS_MAIN(RemoteInputE2ETest)
#include "tst_RemoteInputE2E.moc"
