/*
 * Drives the file sink and checks what it leaves on disk: line form, type filter, header,
 * rotation, file mode and behaviour when the path cannot be used. Items reach the sink by three
 * routes: through the shared model and a second thread, through a separate driver process, or by
 * direct mpLogEvent() calls. Every route works in temporary directories, and the sink must be
 * removed or finalized before a file is read back. gfCheckLog() then turns the text into JSON
 * lines, from which gfKinds() and gfItemField() pull the columns that are compared.
 */
#include "ICLoggerFile.h"
#include "ICLoggerModel.h"
#include "LogFileCheck.h"
#include "TempDir.h"
#include "platform/ThreadId.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so callers that
// need the difference must check existence themselves.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces any old content. A failed check here returns from this helper only: the running test is
// marked as failed, but its own code carries on after the call.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

const QString gWorkerName = QStringLiteral("Worker7");

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Items from the main thread then carry no thread name.
        QThread::currentThread()->setObjectName(QString());
    }

    // Runs after every data row, including failed ones. A failed check leaves the test function
    // early, before its own mpRemoveObserver(sink), while the model outlives the row.
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void threadedSinkWritesLongForm_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file yet
        QTest::addColumn<bool>("append");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("keepsOldContent");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QStringList>("types");

        // Types written at level 2 for the eight main-thread items plus the worker's: 0 and 1 are
        // filtered out, -1 passes as Status although it is below the level, and 9 passes as
        // Unknown. The last Info is the worker's item.
        const QStringList fromInfo{"Status", "Info", "Warn", "Error", "Fatal", "Unknown", "Info"};
        QTest::newRow("new file with append")
            << QByteArray() << true << 0 << false << true
            << QStringList{"Status", "Debug", "Diag", "Info", "Warn", "Error", "Fatal", "Unknown", "Info"};
        QTest::newRow("existing file with append")
            << QByteArray("earlier line\r\n") << true << 2 << true << false << fromInfo;
        // QByteArray("") is empty but not null, so the file is created with zero bytes. The row
        // expects a header even with append: what counts is whether the file has content, not
        // whether it exists.
        QTest::newRow("empty existing file with append")
            << QByteArray("") << true << 2 << false << true << fromInfo;
        QTest::newRow("existing file without append")
            << QByteArray("earlier line\r\n") << false << 2 << false << true << fromInfo;
        // Of -1, 0, 1, 2, 3, 4, 5 and 9 only -1, 5 and 9 remain, and the worker's type 2 item is
        // dropped as well.
        QTest::newRow("level 5 keeps status and fatal")
            << QByteArray() << true << 5 << false << true << QStringList{"Status", "Fatal", "Unknown"};
    }

    void threadedSinkWritesLongForm()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, append);
        QFETCH(int, level);
        QFETCH(bool, keepsOldContent);
        QFETCH(bool, header);
        QFETCH(QStringList, types);

        TempDir dir;
        const QString path = dir.file("client.log");
        if (!before.isNull())
            writeFile(path, before);

        // One second of slack on both sides keeps the comparison with the logged millisecond times
        // from failing on rounding.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        ICLoggerModel *model = ICLoggerModel::mpGetInstance();
        // The two zeros are the size limit and the backup count, so no rotation interferes with
        // these rows.
        auto *sink = new ICLoggerFile(path, level, 0, 0, append);
        QCOMPARE(sink->mpGetName(), QStringLiteral("Observer Thread for client"));
        model->mpAddObserver(sink, true);

        const QList<QPair<int, QString>> logged{{-1, "status line"}, {0, "debug line"}, {1, "diag line"},
                                                {2, "info line"},    {3, "warn line"},  {4, "error line"},
                                                {5, "fatal line"},   {9, "odd line"}};
        // Only the warn item gets a non-zero class id. It is expected back as "2a", which shows
        // that the field is written in hexadecimal without a prefix.
        for (const auto &entry : logged)
            model->mpLog(entry.first, entry.second, entry.first == 3 ? 0x2a : 0);
        qint64 workerId = 0;
        // The lambda captures locals by reference, so the thread has to end before they are used
        // again. workerId is read only after wait() has returned.
        QThread *worker = QThread::create([&] {
            workerId = platform::currentThreadId();
            model->mpLog(2, QStringLiteral("from the worker"), 0);
        });
        // Set before start(), so the name is already in place when the worker logs its item.
        worker->setObjectName(gWorkerName);
        worker->start();
        QVERIFY(worker->wait(30000));
        delete worker;
        model->mpRemoveObserver(sink); // returns once the sink's thread has written everything
        const QDateTime end = QDateTime::currentDateTime().addSecs(1);

        QByteArray content = readAll(path);
        if (keepsOldContent) {
            // The old bytes must still be there unchanged. They are cut off because the checker
            // should see only what this sink wrote.
            QVERIFY(content.startsWith(before));
            content = content.mid(before.size());
        }
        QJsonArray lines;
        QString error;
        QVERIFY2(gfCheckLog(content, "long", &lines, &error), qPrintable(error));
        // Together these two checks pin the header to the first line and rule out a second one
        // further down.
        QCOMPARE(gfKinds(lines).first() == QLatin1String("header"), header);
        QCOMPARE(gfKinds(lines).count("header"), header ? 1 : 0);
        QCOMPARE(gfItemField(lines, "type"), types);

        const qint64 mainId = platform::currentThreadId();
        for (const QJsonValue &value : lines) {
            const QJsonObject line = value.toObject();
            if (line.value("kind").toString() != QLatin1String("item"))
                continue;
            const QString message = line.value("message").toString();
            const bool fromWorker = message == QLatin1String("from the worker");
            QCOMPARE(line.value("class").toString(), message == QLatin1String("warn line") ? "2a" : "0");
            // The "pid" field carries the id of the thread that logged the item, not of the sink's
            // thread that writes it. JSON numbers are doubles, hence the conversion.
            QCOMPARE(qint64(line.value("pid").toDouble()), fromWorker ? workerId : mainId);
            QCOMPARE(line.value("pname").toString(), fromWorker ? gWorkerName : QStringLiteral("Unknown"));
            const QDateTime time = QDateTime::fromString(line.value("time").toString(),
                                                         QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"));
            QVERIFY2(time >= start && time <= end, qPrintable(line.value("time").toString()));
        }
    }

    // The argument matches by its beginning and without regard to case, so a suffix such as "=1"
    // is accepted, while the same text after "x_" leaves the long form in use.
    void shortFormFromProgramArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("form");
        QTest::newRow("lower case") << "ic_simple_logging"
                                    << "short";
        QTest::newRow("any case, longer") << "IC_Simple_Logging=1"
                                          << "short";
        QTest::newRow("not at the start") << "x_ic_simple_logging"
                                          << "long";
    }

    void shortFormFromProgramArgument()
    {
        QFETCH(QString, argument);
        QFETCH(QString, form);
        TempDir dir;
        // The form depends on a program argument, so each row needs a process of its own. The
        // relative log name is looked up in dir afterwards.
        const DriverRun run = gfRunDriver({"-filelogging", "-logfile", "run.log", argument}, dir.path());
        QVERIFY2(run.exitCode == 0, run.err.constData());

        QJsonArray lines;
        QString error;
        QVERIFY2(gfCheckLog(readAll(dir.file("run.log")), form, &lines, &error), qPrintable(error));
        QCOMPARE(gfKinds(lines).first(), QStringLiteral("header"));
        QCOMPARE(gfItemField(lines, "message"),
                 (QStringList{"probe status", "probe info", "probe warn", "probe error", "probe fatal"}));
        QCOMPARE(gfItemField(lines, "type"), (QStringList{"Status", "Info", "Warn", "Error", "Fatal"}));
    }

    void rotation_data()
    {
        // Files before: "name=text", or "name/" for a folder that holds a file. Files after:
        // "name='text'" (exact), "name=dir", or "name=[pre+]kinds" where pre is the file's content
        // before the write and kinds are the checked lines that follow it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("maxKb");
        QTest::addColumn<int>("backups");
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("expected");

        // The limit is counted in units of 1024 bytes and must be exceeded: with maxKb 1, 1024
        // bytes stay in place and 1025 rotate.
        QTest::newRow("exactly the maximum is kept")
            << "client.log" << 1 << 1 << 1024 << QStringList{} << QStringList{"client.log=pre+item"};
        QTest::newRow("one byte over moves the file aside")
            << "client.log" << 1 << 1 << 1025 << QStringList{}
            << QStringList{"client_1.log=pre+rule,limit", "client.log=header,item"};
        // 2049 is one byte over 2 * 1024. Each backup moves up one number, "two" to 3 and "one" to
        // 2, which frees number 1 for the current log.
        QTest::newRow("older backups shift up")
            << "client.log" << 2 << 3 << 2049 << QStringList{"client_1.log=one", "client_2.log=two"}
            << QStringList{"client_3.log='two'", "client_2.log='one'", "client_1.log=pre+rule,limit",
                           "client.log=header,item"};
        // With two backups allowed there is no number 3, so "two" disappears and "one" takes its
        // place.
        QTest::newRow("the oldest backup is dropped")
            << "client.log" << 1 << 2 << 1025 << QStringList{"client_1.log=one", "client_2.log=two"}
            << QStringList{"client_2.log='one'", "client_1.log=pre+rule,limit", "client.log=header,item"};
        // The old content is not kept anywhere, and no rule or limit line is expected either.
        QTest::newRow("no backups restarts the file")
            << "client.log" << 1 << 0 << 1025 << QStringList{} << QStringList{"client.log=header,item"};
        // A maximum of 0 turns rotation off, whatever the backup count says.
        QTest::newRow("no limit") << "client.log" << 0 << 3 << 5000 << QStringList{}
                                  << QStringList{"client.log=pre+item"};
        // The backup number goes in front of the first dot. Without a dot the backup name still
        // ends in one, "client_1.", and with two dots "client.tar.log" becomes "client_1.tar.log".
        QTest::newRow("name without a dot") << "client" << 1 << 1 << 1025 << QStringList{}
                                            << QStringList{"client_1.=pre+rule,limit", "client=header,item"};
        QTest::newRow("name with two dots")
            << "client.tar.log" << 1 << 1 << 1025 << QStringList{}
            << QStringList{"client_1.tar.log=pre+rule,limit", "client.tar.log=header,item"};
        // A folder with a file in it cannot be overwritten by a rename. The log then goes on in
        // the same file: old content, closing lines, new header, item.
        QTest::newRow("backup that cannot be replaced keeps the log")
            << "client.log" << 1 << 1 << 1025 << QStringList{"client_1.log/"}
            << QStringList{"client_1.log=dir", "client.log=pre+rule,limit,header,item"};
    }

    void rotation()
    {
        QFETCH(QString, name);
        QFETCH(int, maxKb);
        QFETCH(int, backups);
        QFETCH(int, size);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, expected);

        TempDir dir;
        // The line end takes two of the bytes, so the file is exactly size bytes long: 1025 gives
        // 1023 letters plus "\r\n".
        const QByteArray before = QByteArray(size - 2, 'x') + "\r\n";
        writeFile(dir.file(name), before);
        for (const QString &entry : existing) {
            if (entry.endsWith('/')) {
                QVERIFY(QDir(dir.path()).mkpath(entry));
                // The file inside keeps the folder from being empty, so it cannot simply be
                // removed to make room for a backup.
                writeFile(dir.file(entry + "inside"), "kept");
            } else {
                writeFile(dir.file(entry.section('=', 0, 0)), entry.section('=', 1).toUtf8());
            }
        }

        {
            // Called directly, without model or thread. The block ends the sink's life before the
            // directory is examined.
            ICLoggerFile sink(dir.file(name), 0, maxKb, backups, true);
            sink.mpLogEvent(ICLoggerItem(1, 0, 2, QStringLiteral("trigger"), QDateTime::currentDateTime(),
                                         QStringLiteral("T")));
            sink.mpFinalize();
        }

        QStringList names;
        for (const QString &entry : expected)
            names << entry.section('=', 0, 0);
        // Compares the whole directory, so a leftover or extra backup fails the row too. Both
        // lists are sorted the same way because entryList() has its own order.
        QStringList present = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        names.sort();
        present.sort();
        QCOMPARE(present, names);

        for (const QString &entry : expected) {
            const QString file = entry.section('=', 0, 0);
            QString want = entry.section('=', 1);
            if (want == QLatin1String("dir"))
                continue;
            QByteArray content = readAll(dir.file(file));
            // Strips the quotes, so 'two' is compared as the three bytes of two: a shifted backup
            // must arrive unchanged.
            if (want.startsWith('\'')) {
                QCOMPARE(content, want.mid(1, want.size() - 2).toUtf8());
                continue;
            }
            // The filler is not a log line, so it is checked and removed before parsing. mid(4)
            // drops "pre+", leaving for example "rule,limit".
            if (want.startsWith(QLatin1String("pre+"))) {
                QVERIFY2(content.startsWith(before), qPrintable(file));
                content = content.mid(before.size());
                want = want.mid(4);
            }
            QJsonArray lines;
            QString error;
            QVERIFY2(gfCheckLog(content, "long", &lines, &error), qPrintable(file + ": " + error));
            QCOMPARE(gfKinds(lines), want.split(','));
            for (const QJsonValue &line : lines) {
                // The limit line must name the configured maximum in kilobytes, not the size the
                // file had reached.
                if (line.toObject().value("kind").toString() == QLatin1String("limit"))
                    QCOMPARE(line.toObject().value("kb").toInt(), maxKb);
            }
            if (want.contains(QLatin1String("item")))
                QCOMPARE(gfItemField(lines, "message"), QStringList{"trigger"});
        }
    }

    void plantedLinkIsRefusedAndNewFileIsPrivate_data()
    {
        QTest::addColumn<bool>("append");
        QTest::newRow("append") << true;
        QTest::newRow("truncate") << false;
    }

    // The link's target lies in a second directory, so its content can be checked apart from the
    // log folder. Both open modes are tried, since appending and truncating would each alter the
    // target in a different way.
    void plantedLinkIsRefusedAndNewFileIsPrivate()
    {
        QFETCH(bool, append);
        TempDir dir;
        TempDir elsewhere;
        const QString victim = elsewhere.write(QStringLiteral("victim"), "precious");
        QVERIFY(QFile::link(victim, dir.file("linked.log")));
        {
            ICLoggerFile sink(dir.file("linked.log"), 0, 1, 1, append);
            sink.mpLogEvent(
                ICLoggerItem(1, 0, 2, QStringLiteral("lost"), QDateTime::currentDateTime(), QString()));
            sink.mpFinalize();
        }
        QCOMPARE(readAll(victim), QByteArray("precious"));

        {
            // No item is logged here: creating and finalizing the sink is enough for the file to
            // exist.
            ICLoggerFile sink(dir.file("fresh.log"), 0, 1, 1, append);
            sink.mpFinalize();
        }
        QVERIFY(QFile::exists(dir.file("fresh.log")));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(dir.file("fresh.log")).constData(), &st), 0);
        // The mask removes the file type bits from st_mode. What remains must be read and write
        // for the owner and nothing for others.
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    // The parent folder does not exist and must not be created. Logging and finalizing still have
    // to return normally, and the directory must stay empty.
    void unopenableFileDropsItems()
    {
        TempDir dir;
        const QString path = dir.file("missing/client.log");
        ICLoggerFile sink(path, 0, 1, 1, true);
        sink.mpLogEvent(
            ICLoggerItem(1, 0, 2, QStringLiteral("lost"), QDateTime::currentDateTime(), QString()));
        sink.mpFinalize();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_LogFile.moc"
