/*
 * Checks parts of the Button connection that need no running link: the search for hidraw nodes,
 * the reading of the auth flag file and the ownership of buffers in the channel adapters. The file
 * tests build what they read in a temporary directory, so no device has to be present. The adapter
 * test has hardly any checks of its own and depends mainly on the deletes running through without
 * a crash.
 */
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "TVKUSBConnection.h"
#include "TVKUSBConnectionChannel.h"
#include "TVKUSBDongleConnection.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

namespace {

// Creates missing parent directories first. A failed QVERIFY returns from this helper only: the
// test is marked as failed but its caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestButtonPieces : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test, including one that a failed check ended before it reached its own
    // detach().
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void searchListsButtonsInNodeOrder()
    {
        TempDir root;
        const auto device = [&](const QString &node, const QByteArray &id) {
            writeFile(root.path() + QLatin1Char('/') + node + QStringLiteral("/device/uevent"),
                      "DRIVER=hid-generic\nHID_ID=" + id + "\nHID_NAME=x\n");
        };
        // Only the first two match. hidraw3 differs in the middle field (0601) and hidraw4 in the
        // last (0071). Node 10 is created before node 2, and a plain text sort would also put it
        // first, so the expected result needs ordering by number.
        device(QStringLiteral("hidraw10"), "0003:00000600:0000009F");
        device(QStringLiteral("hidraw2"), "0003:00000600:00000070");
        device(QStringLiteral("hidraw3"), "0003:00000601:00000070");
        device(QStringLiteral("hidraw4"), "0003:00000600:00000071");
        CapturingLogSink *log = CapturingLogSink::attach(0);
        // The old entry proves that the search replaces the list instead of appending to it.
        QStringList paths{QStringLiteral("stale")};
        gfFindButtonDevicePaths(paths, root.path());
        QCOMPARE(paths, (QStringList{"/dev/hidraw2", "/dev/hidraw10"}));
        QVERIFY(log->contains(QStringLiteral("Finished searching for dongles, found: 2")));
        gfFindButtonDevicePaths(paths, root.path() + QStringLiteral("/missing"));
        QVERIFY(paths.isEmpty());
        QVERIFY(log->contains(QStringLiteral("Finished searching for dongles, found: 0")));
        log->detach();
    }

    void authFlagNeedsFourBytes_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("secure");
        // The first four bytes decide, and case counts: "TRUE\n" passes because the rest is
        // ignored, "TRU" is too short and "true" does not match.
        QTest::newRow("TRUE") << QByteArray("TRUE") << true;
        QTest::newRow("TRUE and more") << QByteArray("TRUE\n") << true;
        QTest::newRow("TRU") << QByteArray("TRU") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("true") << QByteArray("true") << false;
    }
    void authFlagNeedsFourBytes()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, secure);
        TempDir dir;
        const QString path = dir.path() + QStringLiteral("/.usbauth");
        writeFile(path, content);
        QCOMPARE(gfReadAuthFlagFile(path), secure);
        // A file that does not exist reads as not secure.
        QVERIFY(!gfReadAuthFlagFile(dir.path() + QStringLiteral("/none")));
    }

    // The adapter owns the buffers, never the connection.
    void adapterFreesItsBuffersOnly()
    {
        auto *in = new CBlockCircularBuffer(1024, "in");
        auto *out = new CBlockCircularBuffer(1024, "out");
        TVKUSBConnection connection(nullptr, in, out, QStringLiteral("d"), QStringLiteral("a:1"));
        // The connection lives on the stack, so an adapter that deleted it would have it destroyed
        // twice. QPointer turns null when its object is destroyed, which makes such a delete
        // visible.
        QPointer<TVKUSBConnection> alive(&connection);
        delete new TVKTCPUSBConnectionChannel(in, out, &connection);
        QVERIFY(alive);
        auto *listIn = new CBlockBufferList(8192, "in", 4096);
        auto *listOut = new CBlockBufferList(8192, "out", 4096);
        // The adapter must also cope with having no connection at all.
        delete new TVKUDPUSBConnectionChannel(listIn, listOut, nullptr);
    }
};

QTEST_GUILESS_MAIN(TestButtonPieces)
#include "tst_ButtonPieces.moc"
