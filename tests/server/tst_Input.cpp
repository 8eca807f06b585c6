#include "CapturingLogSink.h"
#include "QuietWorkers.h"
#include "ServerTestRegistry.h"
#include "TVKKeyboardMouseControl.h"
#include "platform/fake/FakeInputInjector.h"

#include <QTest>

namespace {

QString key(int vk, int scan, unsigned flags)
{
    return QStringLiteral("key vk=0x%1 scan=0x%2 flags=0x%3")
        .arg(vk, 0, 16)
        .arg(scan, 0, 16)
        .arg(flags, 0, 16);
}
// A key as the modifier guards and table keys send it: scan code looked up (the fake's is vk + 0x100).
QString scanned(int vk, unsigned flags)
{
    return key(vk, vk + 0x100, flags);
}
QString mouse(int x, int y, unsigned flags, int wheel = 0)
{
    return QStringLiteral("mouse %1,%2 flags=0x%3 wheel=%4").arg(x).arg(y).arg(flags, 0, 16).arg(wheel);
}

constexpr unsigned up = 0x2;
constexpr unsigned extended = 0x1;

} // namespace

class TestInput : public QObject
{
    Q_OBJECT
private:
    // A control on the fake injector, with whatever its construction sent already cleared.
    std::unique_ptr<TVKKeyboardMouseControl> control()
    {
        auto made = std::make_unique<TVKKeyboardMouseControl>();
        mvWorkers->mvInjected->clear();
        return made;
    }
    QStringList sent() const { return mvWorkers->mvInjected->lines(); }

    std::unique_ptr<QuietWorkers> mvWorkers;

private slots:
    void init() { mvWorkers = std::make_unique<QuietWorkers>(); }
    void cleanup() { mvWorkers.reset(); }

    void tableKeys_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("vk");
        QTest::addColumn<bool>("isExtended");
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0x2E << true;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << 0x0D << true;
        QTest::newRow("Backtab") << int(Qt::Key_Backtab) << 0x09 << false;
        QTest::newRow("Print") << int(Qt::Key_Print) << 0x2A << false;
        QTest::newRow("F24") << int(Qt::Key_F24) << 0x87 << false;
        QTest::newRow("Control") << int(Qt::Key_Control) << 0x11 << true;
    }
    void tableKeys()
    {
        QFETCH(int, qtKey);
        QFETCH(int, vk);
        QFETCH(bool, isExtended);
        auto made = control();
        // Table keys go out as they are: remote modifiers are not forced.
        mvWorkers->mvInjected->setKeyDown(0x10, true);
        QVERIFY(made->mpSendKeyEvent(qtKey, Qt::ControlModifier, QString(), true));
        QVERIFY(made->mpSendKeyEvent(qtKey, 0, QString(), false));
        const unsigned flags = isExtended ? extended : 0u;
        QCOMPARE(sent(), (QStringList{scanned(vk, flags), scanned(vk, flags | up)}));
    }

    void characterForcesTheRemoteModifiers()
    {
        auto made = control();
        mvWorkers->mvInjected->setKeyDown(0x12, true);
        mvWorkers->mvInjected->setKeyDown(0x10, true);
        QVERIFY(made->mpSendKeyEvent(Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"), true));
        // Control down, Alt and Shift up, the key, then the local state back in reverse order.
        QCOMPARE(sent(),
                 (QStringList{scanned(0x11, extended), scanned(0x12, up), scanned(0x10, up), scanned(0x41, 0),
                              scanned(0x10, 0), scanned(0x12, 0), scanned(0x11, extended | up)}));
        mvWorkers->mvInjected->clear();
        // A release forces nothing.
        QVERIFY(made->mpSendKeyEvent(Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"), false));
        QCOMPARE(sent(), QStringList{scanned(0x41, up)});
    }

    void capitalNeedsShiftAndSpaceKeepsIt()
    {
        auto made = control();
        // The character carries its case: Shift comes from the layout, not from the remote.
        QVERIFY(made->mpSendKeyEvent(Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), true));
        QCOMPARE(sent(), (QStringList{scanned(0x10, 0), scanned(0x41, 0), scanned(0x10, up)}));
        mvWorkers->mvInjected->clear();
        mvWorkers->mvInjected->setKeyDown(0x10, true);
        QVERIFY(made->mpSendKeyEvent(Qt::Key_Space, 0, QStringLiteral(" "), true));
        QCOMPARE(sent(), QStringList{scanned(0x20, 0)});
    }

    void unmappedCharacterGoesAsUnicode()
    {
        auto made = control();
        QVERIFY(made->mpSendKeyEvent(0, 0, QStringLiteral("é"), true));
        QVERIFY(made->mpSendKeyEvent(0, 0, QStringLiteral("é"), false));
        QCOMPARE(sent(), (QStringList{key(0, 0xe9, 0x4), key(0, 0xe9, 0x4 | up)}));
        mvWorkers->mvInjected->clear();
        // With a remote modifier, exactly the remote ones are forced.
        QVERIFY(made->mpSendKeyEvent(0, Qt::ShiftModifier | Qt::MetaModifier, QStringLiteral("€"), true));
        QCOMPARE(sent(), (QStringList{scanned(0x10, 0), key(0, 0x20ac, 0x4), scanned(0x10, up)}));
    }

    void capsLockGoesOffFirst()
    {
        auto made = control();
        mvWorkers->mvInjected->setCapsLock(true);
        QVERIFY(made->mpSendKeyEvent(Qt::Key_Escape, 0, QString(), false));
        QCOMPARE(sent(), (QStringList{scanned(0x14, 0), scanned(0x14, up), scanned(0x1B, up)}));
        mvWorkers->mvInjected->clear();
        QVERIFY(made->mpSendKeyEvent(Qt::Key_Escape, 0, QString(), false));
        QCOMPARE(sent(), QStringList{scanned(0x1B, up)});
    }

    void nothingToSend()
    {
        auto made = control();
        QVERIFY(!made->mpSendKeyEvent(Qt::Key_Meta, 0, QString(), false));
        QVERIFY(!made->mpSendKeyEvent(Qt::Key_A, 0, QString(), true));
        QVERIFY(sent().isEmpty());
    }

    void modifiersReleasedAtStartAndEnd()
    {
        mvWorkers->mvInjected->setKeyDown(0x10, true);
        auto made = std::make_unique<TVKKeyboardMouseControl>();
        made.reset();
        // Each release goes out whether or not the key is down; Meta sends nothing.
        const QStringList releases{scanned(0x10, up), scanned(0x12, up), scanned(0x11, extended | up)};
        QCOMPARE(sent(), releases + releases);
    }

    // A modifier held here that the remote key does not have is released for the key and put back
    // afterwards; Control keeps its extended flag both ways.
    void releasedControlComesBackExtended()
    {
        auto made = control();
        mvWorkers->mvInjected->setKeyDown(0x11, true);
        QVERIFY(made->mpSendKeyEvent(Qt::Key_A, 0, QStringLiteral("a"), true));
        QCOMPARE(sent(),
                 (QStringList{scanned(0x11, extended | up), scanned(0x41, 0), scanned(0x11, extended)}));
    }

    void mouse()
    {
        auto made = control();
        QVERIFY(made->mpSendMouseEvent(false, false, false, 0, 0, 0));
        QVERIFY(made->mpSendMouseEvent(true, false, false, 10, 20, 0));
        QVERIFY(made->mpSendMouseEvent(true, false, false, 10, 20, 0));
        QVERIFY(made->mpSendMouseEvent(false, true, true, 10, 20, -240));
        QVERIFY(made->mpSendMouseEvent(false, false, false, 11, 20, 0));
        QCOMPARE(sent(), (QStringList{::mouse(0, 0, 0x8000), ::mouse(10, 20, 0x8003), ::mouse(0, 0, 0x8000),
                                      ::mouse(0, 0, 0x8000 | 0x4 | 0x8 | 0x20 | 0x800, -240),
                                      ::mouse(11, 20, 0x8000 | 0x1 | 0x10 | 0x40)}));
    }

    void combinations_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("keys");
        const auto plain = [](QList<int> vks) {
            QStringList lines;
            for (int vk : vks)
                lines << key(vk, 0, 0);
            for (auto vk = vks.crbegin(); vk != vks.crend(); ++vk)
                lines << key(*vk, 0, up);
            return lines;
        };
        QTest::newRow("winMenu") << "winMenu" << true << plain({0x11, 0x1B});
        QTest::newRow("ctrlEsc") << "ctrlEsc" << true << plain({0x11, 0x1B});
        QTest::newRow("winLock") << "winLock" << true << plain({0x5B, 0x4C});
        QTest::newRow("ctrlShiftEsc") << "ctrlShiftEsc" << true << plain({0x11, 0x10, 0x1B});
        QTest::newRow("altF4") << "altF4" << true << plain({0x12, 0x73});
        QTest::newRow("printScr") << "printScr" << true << QStringList{scanned(0x2C, 0), scanned(0x2C, up)};
        QTest::newRow("doubleCtrlAltInsert")
            << "doubleCtrlAltInsert" << true << plain({0x11, 0x12, 0x2D}) + plain({0x11, 0x12, 0x2D});
        QTest::newRow("ctrlAltDel") << "ctrlAltDel" << false << QStringList();
        QTest::newRow("doubleCtrlAltDel") << "doubleCtrlAltDel" << false << QStringList();
        QTest::newRow("capital first letter") << "WinMenu" << false << QStringList();
    }
    void combinations()
    {
        QFETCH(QString, name);
        QFETCH(bool, result);
        QFETCH(QStringList, keys);
        auto made = control();
        QCOMPARE(made->mpSimulateKeyCombination(name), result);
        QCOMPARE(sent(), keys);
        QVERIFY(made->mpGetLastError().isEmpty());
    }

    void threadRunsPostedInputInOrder()
    {
        CapturingLogSink *log = CapturingLogSink::attach(0);
        QObject server;
        TVKKeyboardMouseControlThread thread(&server);
        // Nothing runs yet: requests are dropped.
        thread.mpSimulateKeyCombination(QStringLiteral("winD"));
        thread.mpStart();
        QTRY_VERIFY(thread.mpIsAcceptingInput());
        QCOMPARE(mvWorkers->mvInjected->created(), 1);
        mvWorkers->mvInjected->clear();
        thread.mpSendMouseEvent(true, false, false, 5, 6, 0, 1920, 1080);
        thread.mpSimulateKeyCombination(QStringLiteral("WinMenu"));
        thread.mpSimulateKeyCombination(QStringLiteral("ctrlAltDel"));
        thread.mpSendKeyEvent(Qt::Key_Escape, 0, QString(), true);
        QTRY_COMPARE(mvWorkers->mvInjected->lines().size(), 2);
        QCOMPARE(sent(), (QStringList{::mouse(5, 6, 0x8003), scanned(0x1B, 0)}));
        QVERIFY(log->contains(QStringLiteral("Executing key combination <<WinMenu>> failed.")));
        QVERIFY(log->messages().contains(QStringLiteral("Executing key combination <<ctrlAltDel>> failed.")));

        // The blocking wish reaches the desktop through the thread; its end lifts the block.
        thread.mpBlockInput();
        QTRY_VERIFY(mvWorkers->mvBlocked);
        thread.mpStop();
        QVERIFY(!mvWorkers->mvBlocked);
        QVERIFY(thread.mpGetBlockingWish());
        log->detach();
    }

    void postingWhileTheThreadStarts()
    {
        QObject server;
        TVKKeyboardMouseControlThread thread(&server);
        for (int round = 0; round < 20; ++round) {
            thread.mpStart();
            for (int event = 0; event < 20; ++event)
                thread.mpSendMouseEvent(false, false, false, round, event, 0, 0, 0);
            thread.mpStop();
        }
        QVERIFY(!thread.isRunning());
    }
};

SERVER_TEST(TestInput, "input")
#include "tst_Input.moc"
