/*
 * Tests how logging is set up, from two sides. The driver program is started with command line
 * switches and judged by its output streams and the log file it leaves; elsewhere a manager is
 * built in the test's own process and asked directly. In a driver run stderr reports the attached
 * sinks, the minimum level and the log file name, while stdout carries the switch texts and then
 * the console sink's lines. Tests in this process share one logging model, so a manager lives in a
 * local scope and has to take its sinks away when it goes.
 */
#include "CapturingLogSink.h"
#include "ICLoggerFile.h"
#include "ICLoggerModel.h"
#include "LogFileCheck.h"
#include "TVKLoggerManager.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Some of these texts end in a line break and some do not. The expected output of several switches
// is their plain concatenation in argument order, with nothing put between them.
const QString gConsole = QStringLiteral("The 'consolelogging' command line parameter was passed.");
const QString gDebug = QStringLiteral("The 'debuglogging' command line parameter was passed.\n");
const QString gFile = QStringLiteral("The 'filelogging' command line parameter was passed.\n");
const QString gLogFile = QStringLiteral("The 'logfile' command line parameter was passed.");
const QString gSys = QStringLiteral("The 'syslogging' command line parameter was passed.");
const QString gTooFew = QStringLiteral("ERROR: Too few arguments while defining log file name\n");

// What the driver's probes of every type become at a level: console prefix and message.
QList<QPair<QString, QString>> probes(int level)
{
    // The order matters: type -1 sits at index 0, so type t is found at index t + 1.
    const QList<QPair<QString, QString>> all{{"Unknown", "probe status"}, {"Debug", "probe debug"},
                                             {"Unknown", "probe diag"},   {"Info", "probe info"},
                                             {"Warning", "probe warn"},   {"Error", "probe error"},
                                             {"Critical", "probe fatal"}};
    QList<QPair<QString, QString>> passed;
    for (int type = -1; type <= 5; ++type) {
        // Status passes at every level. Level 2 gives status, info, warn, error and fatal; level 0
        // gives all seven.
        if (type == -1 || type >= level)
            passed << all.at(type + 1);
    }
    return passed;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers cannot tell
// the two apart.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLoggerManager : public QObject
{
    Q_OBJECT
    ICLoggerModel *model() { return ICLoggerModel::mpGetInstance(); }

private slots:
    // Each row holds the arguments, the text stdout must begin with, the sinks and the log file
    // name. An empty name means that the run may leave no file behind.
    void switches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QStringList>("sinks"); // class and level, in attach order
        QTest::addColumn<QString>("logFile");

        QTest::newRow("no switches") << QStringList{} << QString() << QStringList{} << QString();
        QTest::newRow("console") << QStringList{"-consolelogging"} << gConsole
                                 << QStringList{"ICConsoleLogger 2"} << QString();
        QTest::newRow("debug then console")
            << QStringList{"-debuglogging", "-consolelogging"} << gDebug + gConsole
            << QStringList{"ICConsoleLogger 0"} << QString();
        // The debug switch sets the level wherever it stands: this row and the one above differ
        // only in the order of the printed texts, not in the sink's level 0.
        QTest::newRow("console then debug")
            << QStringList{"-consolelogging", "-debuglogging"} << gConsole + gDebug
            << QStringList{"ICConsoleLogger 0"} << QString();
        QTest::newRow("file with a name") << QStringList{"-filelogging", "-logfile", "x.log"}
                                          << gFile + gLogFile << QStringList{"ICLoggerFile 2"} << "x.log";
        QTest::newRow("name alone attaches nothing")
            << QStringList{"-logfile", "x.log"} << gLogFile << QStringList{} << QString();
        QTest::newRow("file with the default name")
            << QStringList{"-filelogging"} << gFile << QStringList{"ICLoggerFile 2"} << "baseunit.txt";
        // With nothing after it, -logfile prints the error in place of its usual text and the file
        // sink falls back to the default name. The driver must still exit with 0.
        QTest::newRow("name missing") << QStringList{"-filelogging", "-logfile"} << gFile + gTooFew
                                      << QStringList{"ICLoggerFile 2"} << "baseunit.txt";
        // The argument after -logfile is taken as the name whatever it looks like. It is then not
        // read as a switch as well, so there is no console sink and no text for it.
        QTest::newRow("switch taken as the name")
            << QStringList{"-filelogging", "-logfile", "-consolelogging"} << gFile + gLogFile
            << QStringList{"ICLoggerFile 2"} << "-consolelogging";
        QTest::newRow("system log") << QStringList{"-syslogging"} << gSys << QStringList{"ICSysLogger 2"}
                                    << QString();
        QTest::newRow("switches are case-sensitive")
            << QStringList{"-ConsoleLogging", "-DEBUGLOGGING", "filelogging", "-sysLogging"} << QString()
            << QStringList{} << QString();
        // The printed texts follow the arguments, but the sinks do not: they attach as console,
        // file, system log although they were asked for the other way round.
        QTest::newRow("all, sinks in fixed order")
            << QStringList{"-syslogging", "-filelogging", "-consolelogging", "-debuglogging"}
            << gSys + gFile + gConsole + gDebug
            << QStringList{"ICConsoleLogger 0", "ICLoggerFile 0", "ICSysLogger 0"} << "baseunit.txt";
    }

    void switches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, printed);
        QFETCH(QStringList, sinks);
        QFETCH(QString, logFile);

        // The driver gets a fresh folder for each row, so a relative name such as x.log is found
        // there and no file of another row can be mistaken for it.
        TempDir dir;
        const DriverRun run = gfRunDriver(arguments, dir.path());
        QVERIFY2(run.exitCode == 0, run.err.constData());

        const QString err = QString::fromLocal8Bit(run.err);
        QStringList reported;
        // 5 is the minimum expected when no sink is attached; each reported sink can only bring it
        // down.
        int level = 5;
        for (const QString &line : err.split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1String("sink "))) {
                // "sink ICConsoleLogger 0" becomes "ICConsoleLogger 0", the form used in the rows.
                // Section 2 of the whole line is the level.
                reported << line.mid(5);
                level = qMin(level, line.section(' ', 2).toInt());
            }
        }
        QCOMPARE(reported, sinks);
        QVERIFY2(err.contains(QStringLiteral("minimum %1\n").arg(level)), qPrintable(err));
        // With a file expected, its name line must be there. With none expected, a name line with
        // nothing after the space must be absent.
        QCOMPARE(err.contains(QStringLiteral("logfile %1\n").arg(logFile)), !logFile.isEmpty());

        const QString out = QString::fromLatin1(run.out);
        QVERIFY2(out.startsWith(printed), qPrintable(out));
        // The printed text is cut off by its length and not by line: gConsole has no line break of
        // its own, so the first log line may follow it directly.
        QStringList consoleLines = out.mid(printed.size()).split('\n', Qt::SkipEmptyParts);
        QStringList expectedConsole;
        if (!sinks.filter("ICConsoleLogger").isEmpty()) {
            for (const auto &probe : probes(level))
                expectedConsole << probe.first + "\t" + probe.second;
        }
        // A console line is a prefix, a tab, the time with milliseconds after a colon, a tab and
        // the message. The time differs from run to run, so only the two captured parts are kept
        // for the comparison.
        const QRegularExpression consoleLine(
            QStringLiteral("^(\\w+\\t)\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d:\\d{3}\\t(.*)$"));
        for (QString &line : consoleLines) {
            const QRegularExpressionMatch match = consoleLine.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            line = match.captured(1) + match.captured(2);
        }
        QCOMPARE(consoleLines, expectedConsole);

        if (logFile.isEmpty()) {
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});
            return;
        }
        QJsonArray lines;
        QString error;
        QVERIFY2(gfCheckLog(readAll(dir.file(logFile)), "long", &lines, &error), qPrintable(error));
        QStringList expectedMessages;
        // In each row the sinks share one level, so the file is expected to hold the same probes
        // that a console sink would show.
        for (const auto &probe : probes(level))
            expectedMessages << probe.second;
        QCOMPARE(gfItemField(lines, "message"), expectedMessages);
    }

    void fileLoggingReplacesTheSink()
    {
        TempDir dir;
        QString name;
        {
            // The block ends the manager's life before the observers are checked and the files are
            // read.
            TVKLoggerManager manager({});
            QVERIFY(!manager.mpGetLogFileName(name));
            manager.mpEnableFileLogging(dir.file("first.log"));
            manager.mpEnableFileLogging(dir.file("second.log"));
            QCOMPARE(manager.mpGetSinks().size(), 1);
            QVERIFY(manager.mpGetLogFileName(name));
            QCOMPARE(name, dir.file("second.log"));
            model()->mpLog(2, QStringLiteral("after the switch"), 0);
        }
        // The manager removed its sinks; a first file sink still attached would keep observers.
        QVERIFY(!model()->mpHasObservers());

        QJsonArray first, second;
        QString error;
        QVERIFY2(gfCheckLog(readAll(dir.file("first.log")), "long", &first, &error), qPrintable(error));
        QVERIFY2(gfCheckLog(readAll(dir.file("second.log")), "long", &second, &error), qPrintable(error));
        // The first file was opened and given its header, but the message logged after the switch
        // must be in the second file alone.
        QCOMPARE(gfKinds(first), QStringList{"header"});
        QCOMPARE(gfItemField(second, "message"), QStringList{"after the switch"});
    }

    // A log file that could not be opened is no log file: start-up must not announce it, and may
    // turn on its own file instead. A later file that opens counts again.
    void unopenedFileIsNotReported()
    {
        TempDir dir;
        // A plain file stands where the path below needs a folder, so opening
        // "file/lumicaster.log" fails whatever rights the user has.
        QFile notAFolder(dir.file("file"));
        QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        notAFolder.close();
        TVKLoggerManager manager({});
        manager.mpEnableFileLogging(dir.file("file/lumicaster.log"));
        QString name;
        QVERIFY(!manager.mpGetLogFileName(name));
        QVERIFY(name.isEmpty());
        manager.mpEnableFileLogging(dir.file("usable.log"));
        QVERIFY(manager.mpGetLogFileName(name));
        QCOMPARE(name, dir.file("usable.log"));
    }

    void levelFollowsOnEverySink()
    {
        TempDir dir;
        TVKLoggerManager manager({});
        manager.mpEnableSysLogging();
        manager.mpEnableFileLogging(dir.file("level.log"));
        QCOMPARE(model()->mpGetMinimumLevel(), 2);

        // The steps go from 2 down to 0 and then up to 4. The way up is the stricter check: one
        // sink left behind at 0 would hold the model's minimum down.
        for (int level : {2, 0, 4}) {
            manager.mpSetLevel(level);
            QCOMPARE(manager.mpGetLevel(), level);
            QCOMPARE(model()->mpGetMinimumLevel(), level);
            for (ICLoggerObserver *sink : manager.mpGetSinks())
                QCOMPARE(sink->mpGetLevel(), level);
        }
    }

    void qtMessagesReachTheModel()
    {
        // Qt hands out the current handler only in exchange for another, so null goes in for a
        // moment and the handler found is put straight back.
        const QtMessageHandler testHandler = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(testHandler);
        {
            TVKLoggerManager manager({});
            CapturingLogSink *sink = CapturingLogSink::attach(0);
            qWarning("warned through Qt");
            QCOMPARE(sink->items().size(), 1);
            QCOMPARE(sink->items().first().mpGetType(), 3);
            // The message starts with a bracketed origin that depends on the build, so only the
            // closing bracket and the text itself are compared.
            QVERIFY(sink->contains(QStringLiteral("] warned through Qt")));
            sink->detach();
        }
        // Puts the test framework's handler back whatever the manager left installed, so that
        // later Qt messages reach the test output again.
        qInstallMessageHandler(testHandler);
    }
};

QTEST_GUILESS_MAIN(TestLoggerManager)
#include "tst_LoggerManager.moc"
