#include "FakeAnchorSource.h"
#include "MainWindowUserInterfaceElement.h"
#include "PixmapUserInterfaceElement.h"
#include "UserMessage.h"
#include "UserMessageManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMap>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace {

// A display timer of 10000 ms is a coarse timer that may fire up to 5 % early: restarted, it has more
// than 9200 ms left; 1500 ms after a start, less.
const int cRestartedAbove = 9200;

// Collects the URLs the popups ask the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void openUrl(const QUrl &url) { urls.append(url); }
};

QRect targetOf(const UserMessage *message)
{
    return message->mpGetTopElement()->mpGetTargetGeometry();
}

QSize bubbleOf(const UserMessage *message)
{
    return message->mpGetMessageElement()->mpGetPixmap().size();
}

QWidget *windowOf(const UserMessage *message)
{
    return message->mpGetTopElement()->mpGetWindow();
}

// Presses, releases or moves the left button at a screen position over the popup's window.
void sendMouse(const UserMessage *message, QEvent::Type type, const QPoint &global)
{
    QWidget *window = windowOf(message);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, window->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

QPoint crossCentre(const UserMessage *message)
{
    const QRect bubble = targetOf(message);
    return bubble.topLeft() + QPoint(bubble.width() - 21 + 7, 5 + 7);
}

QRect measuredText(const QString &text, bool underlined = false)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(12);
    font.setUnderline(underlined);
    return QFontMetrics(font).boundingRect(QRect(10, 0, 190, 1000), Qt::TextWordWrap, text);
}

// Where each watched window was when it was first shown.
class ShowWatcher : public QObject
{
public:
    QMap<QWidget *, QPoint> shown;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && window && !shown.contains(window))
            shown.insert(window, window->pos());
        return false;
    }
};

} // namespace

class TestPopups : public QObject
{
    Q_OBJECT

    FakeAnchorSource source;
    std::unique_ptr<UserMessageManager> manager;

    UserMessage *byId(const QString &id)
    {
        for (UserMessage *message : manager->mpGetMessages())
            if (message->mpGetId() == id)
                return message;
        return nullptr;
    }

    // Waits until the popup is placed and showing, then paints it so its elements are rendered.
    bool settleAndPaint(UserMessage *message)
    {
        QWidget *window = windowOf(message);
        if (!QTest::qWaitFor([&] { return window->pos() == message->mpGetTopElement()->mpGetPosition(); },
                             5000))
            return false;
        if (!QTest::qWaitFor([&] { return message->mpGetTopElement()->mpGetOpacity() > 0.2f; }, 5000))
            return false;
        window->grab();
        return true;
    }

private slots:
    void init()
    {
        source = FakeAnchorSource();
        manager = std::make_unique<UserMessageManager>(nullptr, &source);
    }

    void cleanup()
    {
        manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void sameTextOtherIdReusesMovesAndRestartsTimer()
    {
        manager->mpShowMessage(QStringLiteral("Alpha"), QStringLiteral("a"), 10000);
        manager->mpShowMessage(QStringLiteral("Beta"), QStringLiteral("b"), 10000);
        UserMessage *alpha = byId(QStringLiteral("a"));
        UserMessage *beta = byId(QStringLiteral("b"));
        QTest::qWait(1500);
        QVERIFY(alpha->mpGetRemainingTime() < cRestartedAbove);

        manager->mpShowMessage(QStringLiteral("Alpha"), QStringLiteral("c"), 10000);
        QCOMPARE(manager->mpGetMessages(), (QList<UserMessage *>{beta, alpha}));
        QCOMPARE(alpha->mpGetId(), QStringLiteral("a"));
        QVERIFY(alpha->mpGetRemainingTime() > cRestartedAbove);
        QCOMPARE(targetOf(beta).bottom(), manager->mpGetAnchor().y() - 1);
        QCOMPARE(targetOf(alpha).bottom() + 2, targetOf(beta).top());

        // The popup kept its old identifier, so closing by the new one misses it.
        manager->mpCloseMessage(QStringLiteral("c"));
        QVERIFY(!alpha->mpIsDisappearing());
    }

    void sameIdOtherTextReusesAndResetsProgress()
    {
        manager->mpShowMessage(QStringLiteral("Connecting"), QStringLiteral("status"), 10000);
        UserMessage *status = byId(QStringLiteral("status"));
        manager->mpSetMessageProgress(QStringLiteral("status"), 40.0f);
        QVERIFY(status->mpIsProgressShown());
        QCOMPARE(status->mpGetProgress(), 40);

        manager->mpShowMessage(QStringLiteral("Connected"), QStringLiteral("status"), 10000);
        QCOMPARE(manager->mpGetMessages(), QList<UserMessage *>{status});
        QCOMPARE(status->mpGetText(), QStringLiteral("Connected"));
        QVERIFY(!status->mpIsProgressShown());
        QCOMPARE(status->mpGetProgress(), 0);
    }

    void progressIsTruncatedAndClamped_data()
    {
        QTest::addColumn<float>("percent");
        QTest::addColumn<int>("shown");
        QTest::newRow("fraction") << 40.9f << 40;
        QTest::newRow("above") << 150.0f << 100;
        QTest::newRow("below") << -3.0f << 0;
        QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << 0;
    }

    void progressIsTruncatedAndClamped()
    {
        QFETCH(float, percent);
        QFETCH(int, shown);
        manager->mpShowMessage(QStringLiteral("Connecting"), QStringLiteral("status"), 10000);
        manager->mpSetMessageProgress(QStringLiteral("status"), percent);
        QCOMPARE(byId(QStringLiteral("status"))->mpGetProgress(), shown);
        manager->mpSetMessageProgress(QStringLiteral("nobody"), 10.0f);
        manager->mpSetMessageProgress(QString(), 10.0f);
        QCOMPARE(byId(QStringLiteral("status"))->mpGetProgress(), shown);
    }

    void closedByCrossStaysClosedForThatText()
    {
        manager->mpShowMessage(QStringLiteral("Battery low"), QStringLiteral("battery"), 10000);
        UserMessage *battery = byId(QStringLiteral("battery"));
        QVERIFY(settleAndPaint(battery));
        sendMouse(battery, QEvent::MouseButtonPress, crossCentre(battery));
        QVERIFY(battery->mpIsDisappearing());

        manager->mpShowMessage(QStringLiteral("Battery low"), QStringLiteral("battery"), 10000);
        QVERIFY(battery->mpIsDisappearing());
        QTRY_VERIFY_WITH_TIMEOUT(manager->mpGetMessages().isEmpty(), 5000);
        manager->mpShowMessage(QStringLiteral("Battery low"), QStringLiteral("battery"), 10000);
        QVERIFY(manager->mpGetMessages().isEmpty());

        manager->mpShowMessage(QStringLiteral("Battery very low"), QStringLiteral("battery"), 10000);
        QCOMPARE(manager->mpGetMessages().size(), 1);
    }

    // Without a compositing manager (the tests' X server has none) a closed popup's window leaves the
    // screen at once, so the one moving into its place never shows over or beside a stale bubble.
    void popupCalledBackWhileFadingOutTakesItsPlace()
    {
        manager->mpShowMessage(QStringLiteral("Alpha"), QStringLiteral("a"), 10000);
        manager->mpShowMessage(QStringLiteral("Beta"), QStringLiteral("b"), 10000);
        UserMessage *alpha = byId(QStringLiteral("a"));
        UserMessage *beta = byId(QStringLiteral("b"));
        QVERIFY(settleAndPaint(beta));
        manager->mpCloseMessage(QStringLiteral("a"));
        QVERIFY(!windowOf(alpha)->isVisible());
        QTRY_COMPARE(targetOf(beta).bottom(), manager->mpGetAnchor().y() - 1);
        QVERIFY(alpha->mpGetTopElement()->mpGetOpacity() > 0.0f);
        QVERIFY(!windowOf(alpha)->isVisible());

        manager->mpShowMessage(QStringLiteral("Alpha"), QStringLiteral("a"), 10000);
        QVERIFY(!alpha->mpIsDisappearing());
        QVERIFY(windowOf(alpha)->isVisible());
        QCOMPARE(targetOf(alpha).bottom() + 2, targetOf(beta).top());
        QTRY_COMPARE_WITH_TIMEOUT(alpha->mpGetTopElement()->mpGetOpacity(), 1.0f, 5000);
        QCOMPARE(manager->mpGetMessages().size(), 2);
    }

    void closeAllRefusesLaterMessages()
    {
        manager->mpShowMessage(QStringLiteral("Alpha"), QStringLiteral("a"), 10000);
        manager->mpShowMessage(QStringLiteral("Beta"), QStringLiteral("b"), 0);
        manager->mpCloseAllMessages();
        for (UserMessage *message : manager->mpGetMessages())
            QVERIFY(message->mpIsDisappearing());
        manager->mpShowMessage(QStringLiteral("Gamma"), QStringLiteral("c"), 10000);
        QCOMPARE(manager->mpGetMessages().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(manager->mpGetMessages().isEmpty(), 5000);
        manager->mpShowMessage(QStringLiteral("Gamma"), QStringLiteral("c"), 10000);
        QVERIFY(manager->mpGetMessages().isEmpty());
    }

    void displayTimeRunsOut()
    {
        manager->mpShowMessage(QStringLiteral("Alpha"), QStringLiteral("a"), 300);
        QSignalSpy removed(byId(QStringLiteral("a")), &UserMessage::sgReadyToBeRemoved);
        QTRY_VERIFY_WITH_TIMEOUT(manager->mpGetMessages().isEmpty(), 5000);
        QCOMPARE(removed.count(), 1);
    }

    void nonPositiveDisplayTimeStays_data()
    {
        QTest::addColumn<int>("displayTime");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }

    void nonPositiveDisplayTimeStays()
    {
        QFETCH(int, displayTime);
        manager->mpShowMessage(QStringLiteral("Cannot share"), QStringLiteral("cannotshare"), displayTime);
        UserMessage *message = byId(QStringLiteral("cannotshare"));
        QVERIFY(settleAndPaint(message));
        sendMouse(message, QEvent::MouseMove, targetOf(message).center());
        sendMouse(message, QEvent::MouseButtonRelease, targetOf(message).center());
        QVERIFY(!message->mpIsTimerActive());
        QVERIFY(!message->mpIsDisappearing());
    }

    void stacking_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("valid");
        const QRect full(0, 0, 1280, 1024);
        QTest::newRow("taskbar at the bottom")
            << QRect(0, 0, 1280, 984) << QRect(1100, 990, 24, 24) << QPoint(1112, 980) << 1 << true;
        QTest::newRow("taskbar at the top")
            << QRect(0, 40, 1280, 984) << QRect(600, 8, 24, 24) << QPoint(612, 41) << 2 << true;
        QTest::newRow("missing geometry") << full << QRect() << QPoint(1079, 973) << 1 << false;
        QTest::newRow("near the left edge")
            << full << QRect(10, 1000, 24, 24) << QPoint(100, 990) << 1 << true;
        QTest::newRow("near the right edge")
            << full << QRect(1260, 1000, 16, 16) << QPoint(1179, 990) << 1 << true;
        QTest::newRow("screen below another")
            << QRect(0, 800, 1280, 800) << QRect(600, 800, 24, 24) << QPoint(612, 833) << 2 << true;
        QTest::newRow("icon far above") << full << QRect(600, -150, 24, 24) << QPoint(612, 0) << 2 << false;
    }

    void stacking()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, icon);
        QFETCH(QPoint, anchor);
        QFETCH(int, mode);
        QFETCH(bool, valid);
        manager.reset();
        source.screen = screen;
        source.icon = icon;
        manager = std::make_unique<UserMessageManager>(nullptr, &source);
        QCOMPARE(manager->mpGetAnchor(), anchor);
        QCOMPARE(manager->mpGetStackingMode(), mode);
        QCOMPARE(manager->mpIsAnchorValid(), valid);

        manager->mpShowMessage(QStringLiteral("One"), QStringLiteral("1"), 10000);
        manager->mpShowMessage(QStringLiteral("Two\nlines"), QStringLiteral("2"), 10000);
        manager->mpShowMessage(QStringLiteral("Three"), QStringLiteral("3"), 10000);
        manager->mpSetMessageProgress(QStringLiteral("1"), 10.0f);
        const QList<UserMessage *> messages = manager->mpGetMessages();
        QCOMPARE(messages.size(), 3);
        for (int i = 0; i < messages.size(); ++i) {
            const QRect bubble = targetOf(messages.at(i));
            QCOMPARE(bubble.size(), bubbleOf(messages.at(i)));
            QCOMPARE(bubble.x(), anchor.x() - bubble.width() / 2);
            if (i == 0) {
                QCOMPARE(mode == 2 ? bubble.top() : bubble.bottom() + 1, anchor.y());
            } else {
                const QRect nearer = targetOf(messages.at(i - 1));
                // One free row between neighbours.
                if (mode == 2)
                    QCOMPARE(bubble.top(), nearer.bottom() + 2);
                else
                    QCOMPARE(bubble.bottom() + 2, nearer.top());
            }
        }
    }

    void anchorFollowsVisibleIconOnly()
    {
        manager->mpShowMessage(QStringLiteral("Alpha"), QStringLiteral("a"), 10000);
        UserMessage *alpha = byId(QStringLiteral("a"));
        QCOMPARE(targetOf(alpha).bottom() + 1, 973);

        source.icon = QRect(600, 0, 24, 24);
        QTRY_COMPARE_WITH_TIMEOUT(manager->mpGetStackingMode(), 2, 3000);
        QCOMPARE(manager->mpGetAnchor(), QPoint(612, 33));
        QCOMPARE(targetOf(alpha).top(), 33);
        // The anchor was not valid before, so the popup jumped there.
        QCOMPARE(alpha->mpGetTopElement()->mpGetGeometry(), targetOf(alpha));

        source.visible = false;
        source.icon = QRect(1100, 1000, 24, 24);
        QTest::qWait(1500);
        QCOMPARE(manager->mpGetAnchor(), QPoint(612, 33));
    }

    // Before the tray host embeds the icon its geometry is a guess (the top-left corner). Popups asked
    // for then appear only once the icon has its place, and from their first frame under it; a host
    // that never places the icon holds them back for a bounded time only.
    void firstFrameWhereTheIconIs_data()
    {
        QTest::addColumn<bool>("placedLater");
        QTest::addColumn<QPoint>("anchor");
        QTest::newRow("placed later") << true << QPoint(1179, 32);
        QTest::newRow("never placed") << false << QPoint(100, 31);
    }
    void firstFrameWhereTheIconIs()
    {
        QFETCH(bool, placedLater);
        QFETCH(QPoint, anchor);
        manager.reset();
        source.icon = QRect(0, 0, 22, 22);
        source.placed = false;
        manager = std::make_unique<UserMessageManager>(nullptr, &source);
        ShowWatcher watcher;
        for (const QString &id : {QStringLiteral("logging"), QStringLiteral("status")}) {
            manager->mpShowMessage(QStringLiteral("Message ") + id, id, 10000);
            windowOf(byId(id))->installEventFilter(&watcher);
        }
        // A moment later the host has the icon in the tray, top right.
        QTRY_COMPARE_WITH_TIMEOUT(manager->mpGetMessages().size(), 2, 1000);
        QVERIFY(watcher.shown.isEmpty());
        if (placedLater) {
            source.icon = QRect(1257, 1, 22, 22);
            source.placed = true;
        }
        QTRY_COMPARE_WITH_TIMEOUT(watcher.shown.size(), 2, 2 * UserMessageManager::cPlacementWaitMs);
        QCOMPARE(manager->mpGetAnchor(), anchor);
        for (UserMessage *message : manager->mpGetMessages())
            QCOMPARE(watcher.shown.value(windowOf(message)), targetOf(message).topLeft());
    }

    void bubbleSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("progress");
        QTest::newRow("short") << QStringLiteral("Hello") << false;
        QTest::newRow("short with bar") << QStringLiteral("Hello") << true;
        QTest::newRow("wrapped") << QStringLiteral(
                                        "The room display could not be reached over the network just now")
                                 << false;
        QTest::newRow("one long word") << QString(40, QLatin1Char('W')) << true;
    }

    void bubbleSize()
    {
        QFETCH(QString, text);
        QFETCH(bool, progress);
        manager->mpShowMessage(text, QStringLiteral("m"), 10000);
        if (progress)
            manager->mpSetMessageProgress(QStringLiteral("m"), 50.0f);
        UserMessage *message = byId(QStringLiteral("m"));
        const QRect measured = measuredText(text);
        const QSize expected(qMax(200, measured.width() + 20), measured.height() + 70 + (progress ? 20 : 0));
        QCOMPARE(bubbleOf(message), expected);
        QCOMPARE(message->mpGetTopElement()->mpGetGeometry().size(), expected);
        QCOMPARE(message->mpGetCloseElement()->mpGetGeometry(), QRect(expected.width() - 21, 5, 15, 15));
        QCOMPARE(windowOf(message)->mask().boundingRect(), QRect(QPoint(0, 0), expected));
    }

    void barFillsToItsValue()
    {
        manager->mpShowMessage(QStringLiteral("Connecting to the room display"), QStringLiteral("status"),
                               10000);
        manager->mpSetMessageProgress(QStringLiteral("status"), 40.0f);
        UserMessage *message = byId(QStringLiteral("status"));
        const UserMessage::Bubble bubble = message->mfDrawBubble();
        const QRect frame = bubble.barFrame;
        QCOMPARE(frame.top(), bubble.textBox.bottom() + 20);
        QCOMPARE(frame.width(), measuredText(message->mpGetText()).width() + 20);

        const QImage image = bubble.pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.pixel(frame.left(), frame.top()), qRgba(100, 100, 100, 255));
        // The middle row of the fill is the gradient's white; the fill's pen is black.
        const int row = frame.top() + 5;
        int bright = 0;
        for (int x = frame.left(); x <= frame.right(); ++x)
            bright += qRed(image.pixel(x, row)) > 150 ? 1 : 0;
        const int fill = (frame.width() - 2) * 40 / 100;
        QCOMPARE(bright, fill - 1);
        QVERIFY(qRed(image.pixel(frame.left() + 2, row)) > 150);
        QCOMPARE(image.pixel(frame.left() + fill + 1, row), qRgba(0, 0, 0, 255));
    }

    void hitAreasOfTheCrossAndTheBubble()
    {
        manager->mpShowMessage(QStringLiteral("Logging is on"), QStringLiteral("logging"), 10000);
        UserMessage *message = byId(QStringLiteral("logging"));
        QVERIFY(settleAndPaint(message));
        MainWindowUserInterfaceElement *top = message->mpGetTopElement();
        const QRect bubble = top->mpGetGeometry();
        const QPoint cross = bubble.topLeft() + QPoint(bubble.width() - 21, 5);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x)
                QCOMPARE(top->mpElementAt(cross.x() + x, cross.y() + y), message->mpGetCloseElement());
        for (const QPoint &outside : {QPoint(-1, 7), QPoint(15, 7), QPoint(7, -1), QPoint(7, 15)})
            QCOMPARE(top->mpElementAt(cross.x() + outside.x(), cross.y() + outside.y()),
                     message->mpGetMessageElement());
        QCOMPARE(top->mpElementAt(bubble.left(), bubble.top()), nullptr);
        QCOMPARE(top->mpElementAt(bubble.right(), bubble.bottom()), nullptr);
        QVERIFY(!windowOf(message)->mask().contains(QPoint(0, 0)));
        QVERIFY(windowOf(message)->mask().contains(QPoint(bubble.width() / 2, bubble.height() / 2)));
    }

    void bodyClickOpensLinkOnce()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "openUrl");
        const QString folder = QStringLiteral("/tmp/lumicaster logs");
        manager->mpShowMessage(QStringLiteral("Logging is on"), QStringLiteral("logging"), 10000);
        manager->mpSetMessageLink(QStringLiteral("logging"), folder);
        UserMessage *message = byId(QStringLiteral("logging"));
        QCOMPARE(windowOf(message)->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(bubbleOf(message).height(), measuredText(message->mpGetText(), true).height() + 70);
        QVERIFY(settleAndPaint(message));
        const QPoint body = targetOf(message).topLeft() + QPoint(30, targetOf(message).height() / 2);

        sendMouse(message, QEvent::MouseButtonPress, body);
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
        QVERIFY(!message->mpIsTimerActive());
        sendMouse(message, QEvent::MouseButtonRelease, body);
        QVERIFY(message->mpIsTimerActive());
        sendMouse(message, QEvent::MouseButtonPress, body);
        QCOMPARE(catcher.urls.size(), 1);
        QVERIFY(message->mpIsTimerActive());
        QVERIFY(!message->mpIsDisappearing());

        manager->mpSetMessageLink(QStringLiteral("logging"), QString());
        QCOMPARE(windowOf(message)->cursor().shape(), Qt::ArrowCursor);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void crossClosesEvenWithLink()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "openUrl");
        manager->mpShowMessage(QStringLiteral("Logging is on"), QStringLiteral("logging"), 10000);
        manager->mpSetMessageLink(QStringLiteral("logging"), QStringLiteral("/tmp"));
        UserMessage *message = byId(QStringLiteral("logging"));
        QVERIFY(settleAndPaint(message));
        QSignalSpy closed(message, &UserMessage::sgUserRequestedMessageClose);
        sendMouse(message, QEvent::MouseButtonPress, crossCentre(message));
        QVERIFY(message->mpIsDisappearing());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0), (QVariantList{QStringLiteral("logging"), QStringLiteral("Logging is on")}));
        QVERIFY(catcher.urls.isEmpty());
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void moveOrReleaseRestartsTimer_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("move") << int(QEvent::MouseMove);
        QTest::newRow("release") << int(QEvent::MouseButtonRelease);
    }

    void moveOrReleaseRestartsTimer()
    {
        QFETCH(int, type);
        manager->mpShowMessage(QStringLiteral("Alpha"), QStringLiteral("a"), 10000);
        UserMessage *message = byId(QStringLiteral("a"));
        QVERIFY(settleAndPaint(message));
        QTest::qWait(1500);
        QVERIFY(message->mpGetRemainingTime() < cRestartedAbove);
        sendMouse(message, static_cast<QEvent::Type>(type), targetOf(message).center());
        QVERIFY(message->mpGetRemainingTime() > cRestartedAbove);
    }
};

QTEST_MAIN(TestPopups)
#include "tst_Popups.moc"
