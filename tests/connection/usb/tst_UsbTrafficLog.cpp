/*
 * Runs a TrafficLoggerEmb in a temporary folder and reads back the files it writes. The logger
 * works only if its marker file exists, so init redirects the marker to a file in that folder and
 * one test redirects it to a missing one. The remaining tests check the line format, the size
 * limit, file permissions and the folder for user state.
 */
#include "MarkerFile.h"
#include "TempDir.h"
#include "TrafficLoggerEmb.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Rebuilds the file name the logger forms from the local time, to the second. struct tm counts
// years from 1900 and months from 0, hence the two additions.
QString nameAt(time_t when)
{
    struct tm local;
    localtime_r(&when, &local);
    return QString::asprintf("traffic_%04d%02d%02d_%02d%02d%02d.log", local.tm_year + 1900, local.tm_mon + 1,
                             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray contentOf(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestUsbTrafficLog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDir> mDir;
    TrafficLoggerEmb::Options mOptions;

private slots:
    void init()
    {
        mDir = std::make_unique<TempDir>();
        mOptions.marker = "/.logtraffic-test";
        mOptions.folder = mDir->path().toStdString();
        gfSetMarkerFileOverride(mOptions.marker, mDir->write(QStringLiteral("marker"), "").toStdString());
    }
    void cleanup()
    {
        gfSetMarkerFileOverride(mOptions.marker, std::string());
        mDir.reset();
    }

    void linesDumpReportsWithoutTrailingZeros()
    {
        {
            TrafficLoggerEmb logger(mOptions);
            QVERIFY(logger.hasFile());
            // Lengths are passed explicitly because the zeros belong to the data and would end a C
            // string early.
            logger.logSent("\x01\x02\x00\x00", 4);
            logger.logReceived(QByteArray(64, 0).constData(), 64);
            logger.logSent("\xab\xcd", 2);
            logger.logReceived("\x00\x07\x00", 3);
        }
        // The logger and its fileName() are gone by now, so the file is found by its name pattern.
        const QList<QByteArray> lines =
            contentOf(
                mOptions.folder + "/" +
                QFileInfo(QDir(mDir->path()).entryList({"traffic_*"}).value(0)).fileName().toStdString())
                .split('\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[4], QByteArray()); // every line ends with a single line feed
        const QString time = QStringLiteral("\\d\\d:\\d\\d:\\d\\d:000");
        // Sent and received reports share one running number. Only zeros at the end are folded
        // into a count: 00 07 00 keeps its first zero and reports one more, while ab cd has no
        // count at all.
        const QStringList expected{
            QStringLiteral("^SEND, 000001, 0004 bytes, %1, 01 02 \\(0002 more 0s\\)$").arg(time),
            QStringLiteral("^RECV, 000002, 0064 bytes, %1, \\(0064 more 0s\\)$").arg(time),
            QStringLiteral("^SEND, 000003, 0002 bytes, %1, ab cd $").arg(time),
            QStringLiteral("^RECV, 000004, 0003 bytes, %1, 00 07 \\(0001 more 0s\\)$").arg(time),
        };
        for (int i = 0; i < 4; ++i)
            QVERIFY2(QRegularExpression(expected[i]).match(QString::fromLatin1(lines[i])).hasMatch(),
                     lines[i]);
    }

    void fileStartsAgainPastTheLimit()
    {
        // Three lines make 195 bytes and stay within the limit; the fourth makes 260.
        mOptions.sizeLimit = 200;
        TrafficLoggerEmb logger(mOptions);
        for (int i = 0; i < 10; ++i)
            logger.logSent("\x11\x22\x33\x44\x55\x66\x77\x88", 8);
        QByteArray content = contentOf(logger.fileName());
        // 65-byte lines: the fourth passes 200 bytes and empties the file, so do the eighth.
        QCOMPARE(content.count('\n'), 2);
        // The running number goes on when the file is emptied, so the two lines left are 9 and 10.
        QVERIFY(content.startsWith("SEND, 000009, "));
    }

    void fileIsOwnerOnlyAndNeverFollowsALink()
    {
        {
            TrafficLoggerEmb logger(mOptions);
            struct stat st;
            QCOMPARE(stat(logger.fileName().c_str(), &st), 0);
            // The mask keeps the permission bits and drops the file type that st_mode also holds.
            QCOMPARE(int(st.st_mode & 0777), 0600);
        }
        // A name planted for every second this test may construct the logger in.
        TempDir elsewhere;
        const QString victim = elsewhere.write(QStringLiteral("victim"), "precious");
        const time_t now = time(nullptr);
        for (time_t t = now; t < now + 3; ++t) {
            // The logger above may have used this name already, and a link cannot be created over
            // an existing file.
            QFile::remove(mDir->file(nameAt(t)));
            QVERIFY(QFile::link(victim, mDir->file(nameAt(t))));
        }
        TrafficLoggerEmb logger(mOptions);
        QVERIFY(logger.isEnabled());
        // The logger stays enabled but opens no file through the link, so the logSent below has
        // nowhere to write and the target keeps its content.
        QVERIFY(!logger.hasFile());
        logger.logSent("\x01", 1);
        QCOMPARE(contentOf(victim.toStdString()), QByteArray("precious"));
    }

    // Without the marker logSent does nothing, and no log file appears in the folder.
    void missingMarkerLeavesTheLoggerOff()
    {
        gfSetMarkerFileOverride(mOptions.marker, mDir->file(QStringLiteral("absent")).toStdString());
        TrafficLoggerEmb logger(mOptions);
        QVERIFY(!logger.isEnabled());
        logger.logSent("\x01", 1);
        QVERIFY(QDir(mDir->path()).entryList({"traffic_*"}).isEmpty());
    }

    void stateFolderIsPrivate()
    {
        // A null result means that the variable was unset, as opposed to set but empty, and
        // decides how it is restored.
        const QByteArray saved = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", mDir->path().toUtf8());
        const std::string folder = gfUserStateFolder();
        // Restored before the first check, because a failing QCOMPARE leaves the function at once
        // and would skip it.
        saved.isNull() ? qunsetenv("XDG_STATE_HOME") : qputenv("XDG_STATE_HOME", saved);
        QCOMPARE(QString::fromStdString(folder), mDir->path() + "/lumicaster/");
        struct stat st;
        // Succeeds only if gfUserStateFolder has created the folder and not merely returned its
        // path.
        QCOMPARE(stat(folder.c_str(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }
};

QTEST_GUILESS_MAIN(TestUsbTrafficLog)
#include "tst_UsbTrafficLog.moc"
