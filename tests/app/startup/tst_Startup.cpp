#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The whole program as a process on this test's X display: its exit codes, what it logs, the
// single-instance channel, a failed deployment and logging turned on by the Shift key. It runs on the
// emulated HID library with no Button volume, so it never finds a Button; each run has private data,
// temporary and runtime folders.
class TestStartup : public QObject
{
    Q_OBJECT

    struct Run
    {
        QTemporaryDir root;
        QProcess process;

        QString path(const QString &name) const { return root.filePath(name); }
        // An empty regular file, to stand where the program wants a folder.
        QString notAFolder() const
        {
            QFile file(path(QStringLiteral("file")));
            file.open(QIODevice::WriteOnly);
            return file.fileName();
        }
        QString logFile() const
        {
            return path(QStringLiteral("data/Kavro/Lumicaster Client/lumicaster.log"));
        }
        QString log() const
        {
            QFile file(logFile());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
        QString output() { return QString::fromLocal8Bit(process.readAllStandardOutput()); }
        // The per-user store that stands in for the system settings the capture engine changes.
        std::unique_ptr<QSettings> systemSettings() const
        {
            return std::make_unique<QSettings>(path(QStringLiteral("config/Lumicaster/registry.ini")),
                                               QSettings::IniFormat);
        }
        // For failure messages: how the program ended and what it wrote to its standard error, where a
        // sanitizer's report goes (with its own exit code).
        QString ending()
        {
            return QStringLiteral("state %1, exit code %2, standard error:\n%3")
                .arg(process.state())
                .arg(process.exitCode())
                .arg(QString::fromLocal8Bit(process.readAllStandardError()));
        }

        QProcessEnvironment environment()
        {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const char *folder : {"data", "config", "tmp", "runtime", "system"}) {
                QDir().mkpath(path(QLatin1String(folder)));
                QFile::setPermissions(path(QLatin1String(folder)),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
            environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
            environment.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
            environment.insert(QStringLiteral("LUMICASTER_SYSTEM_ROOT"), path(QStringLiteral("system")));
            environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(LUMI_EMULATED_HID_DIR));
            environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            environment.remove(QStringLiteral("LUMICASTERHYBRID"));
            return environment;
        }

        void start(const QStringList &arguments, const QProcessEnvironment &environment)
        {
            process.setProcessEnvironment(environment);
            process.setProcessChannelMode(QProcess::SeparateChannels);
            process.start(QStringLiteral(LUMI_PROGRAM), arguments);
        }
        void start(const QStringList &arguments) { start(arguments, environment()); }

        // A message over the single-instance channel, framed as the program's local messages are.
        bool send(const QByteArray &text)
        {
            QLocalSocket socket;
            socket.connectToServer(path(QStringLiteral("runtime/lumicasterclient")));
            if (!socket.waitForConnected(5000))
                return false;
            const char header[2] = {char(text.size() >> 8), char(text.size() & 0xff)};
            socket.write(header, 2);
            socket.write(text);
            const bool written = socket.waitForBytesWritten(5000);
            QTest::qWait(200);
            return written;
        }

        bool finished(int timeoutMs)
        {
            return process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
        }
    };

    static QByteArray runTool(const QString &tool, const QStringList &arguments)
    {
        QProcess process;
        process.start(tool, arguments);
        process.waitForFinished(30000);
        return process.readAllStandardOutput();
    }

private slots:
    void usageErrorsEndAtOnce_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("printed");
        QTest::newRow("missing value")
            << QStringList{"-loglevel"} << "ERROR: Too few arguments while defining log level.\n";
        QTest::newRow("bad port") << QStringList{"-baseunitport", "x"}
                                  << "ERROR: Invalid value \"x\" for -baseunitport.\n";
        QTest::newRow("engine") << QStringList{"-capturingenginetype", "VANTU_BASIC"}
                                << "ERROR: Unknown capturing engine specified.\n";
        QTest::newRow("status level") << QStringList{"-logfile", "x", "-loglevel", "status"}
                                      << "ERROR: Invalid switch \"-logfile\"\nERROR: Invalid switch \"x\"\n"
                                         "ERROR: \"status\" is not a known log level.\n";
    }
    void usageErrorsEndAtOnce()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, printed);
        Run run;
        run.start(QStringList{"-enablelogging"} + arguments);
        QVERIFY(run.finished(60000));
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.process.exitCode() == 2, qPrintable(run.ending()));
        QCOMPARE(run.output(), printed);
        // Nothing was logged: the logging manager did not exist yet.
        QVERIFY(!QFile::exists(run.logFile()));
    }

    // Without a display the X11 platform would abort the process: the program says so in one line and
    // ends before it logs or deploys anything. A platform chosen explicitly is Qt's to handle.
    void withoutDisplayEndsAtOnce_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("printed");
        const QString ours = QString::fromLocal8Bit(qgetenv("DISPLAY"));
        const QString unreachable = QStringLiteral("cannot open X display \":4321\"\n");
        QTest::newRow("unset") << QString() << QString() << QStringList() << 1
                               << "no X display: set DISPLAY\n";
        QTest::newRow("unset, xcb") << QString() << "xcb" << QStringList() << 1
                                    << "no X display: set DISPLAY\n";
        QTest::newRow("unreachable") << ":4321" << QString() << QStringList() << 1 << unreachable;
        // Qt's X11 platform takes "-display <name>" (or "--display") before DISPLAY.
        QTest::newRow("-display, unreachable")
            << ours << QString() << QStringList{"-display", ":4321"} << 1 << unreachable;
        QTest::newRow("--display, unreachable")
            << QString() << QString() << QStringList{"--display", ":4321"} << 1 << unreachable;
        // Past the check: the command line's usage error ends it.
        QTest::newRow("unset, -display")
            << QString() << QString() << QStringList{"-display", ours} << 2 << QString();
        QTest::newRow("minimal") << QString() << "minimal" << QStringList() << 2 << QString();
    }
    void withoutDisplayEndsAtOnce()
    {
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, printed);
        Run run;
        QProcessEnvironment environment = run.environment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        if (!platform.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        run.start(arguments + QStringList{"-enablelogging", "-loglevel"}, environment);
        QVERIFY(run.finished(60000));
        const QString error = QString::fromLocal8Bit(run.process.readAllStandardError());
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.process.exitCode() == exitCode, qPrintable(error));
        if (!printed.isEmpty())
            QCOMPARE(error, printed);
        QVERIFY(!QFile::exists(run.logFile()));
        QCOMPARE(QDir(run.path(QStringLiteral("tmp"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    // One instance runs with logging; a second one tells it to show its status and leaves after about
    // a second; "exit" over the channel ends the first one in order, putting back the system settings
    // that an earlier capture left changed.
    void runsLogsAndLeavesOnExit()
    {
        const QString emulationOnly = QStringLiteral("HKLM/SOFTWARE/Microsoft/DirectDraw/EmulationOnly");
        const QString accelerationBackup = QStringLiteral("HKCU/Software/VANTU/Acceleration.Level.Backup");
        Run first;
        {
            const std::unique_ptr<QSettings> settings = first.systemSettings();
            settings->setValue(emulationOnly, 1);
            settings->setValue(accelerationBackup, 3);
        }
        first.start({"-enablelogging", "-autoshow", "-disableconnection", "-osText", "hello"});
        QTRY_VERIFY_WITH_TIMEOUT(first.log().contains(QLatin1String("Starting event loop.")) ||
                                     first.process.state() == QProcess::NotRunning,
                                 60000);
        QVERIFY2(first.process.state() == QProcess::Running, qPrintable(first.ending()));

        Run second;
        QElapsedTimer clock;
        clock.start();
        QProcessEnvironment environment = second.environment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), first.path(QStringLiteral("runtime")));
        second.start({"-enablelogging"}, environment);
        QVERIFY(second.finished(60000));
        QVERIFY2(second.process.exitCode() == 0, qPrintable(second.ending()));
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(second.log().contains(QLatin1String("Exiting because another instance is already running.")));
        QTRY_VERIFY_WITH_TIMEOUT(first.log().contains(QLatin1String("<<showStatus>>")), 10000);

        QVERIFY(first.send("exit"));
        QVERIFY(first.finished(60000));
        QCOMPARE(first.process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(first.process.exitCode() == 0, qPrintable(first.ending()));

        const QString log = first.log();
        // The switch lines are written once the log file exists.
        for (const QString &line :
             {QStringLiteral("The 'autoshow' command line parameter was passed."),
              QStringLiteral("OSText hello was passed."),
              QStringLiteral("QT VERSION: %1").arg(QLatin1String(qVersion())),
              QStringLiteral("Lumicaster Client started."), QStringLiteral("Event loop ended."),
              QStringLiteral("Exiting application.")})
            QVERIFY2(log.contains(line), qPrintable(line));
        const std::unique_ptr<QSettings> settings = first.systemSettings();
        QCOMPARE(settings->value(emulationOnly).toInt(), 0);
        QCOMPARE(settings->value(accelerationBackup).toInt(), 9);
    }

    void failedDeploymentShowsAnErrorBox()
    {
        Run run;
        QProcessEnvironment environment = run.environment();
        environment.insert(QStringLiteral("TMPDIR"), run.notAFolder());
        run.start({"-enablelogging"}, environment);
        // The box, titled "Error", waits for its OK.
        const QString pid = QString::number(run.process.processId());
        QTRY_VERIFY_WITH_TIMEOUT(!runTool(QStringLiteral("xdotool"),
                                          {"search", "--onlyvisible", "--pid", pid, "--name", "^Error$"})
                                         .isEmpty() ||
                                     run.process.state() == QProcess::NotRunning,
                                 60000);
        QVERIFY2(run.process.state() == QProcess::Running, qPrintable(run.ending()));
        QVERIFY(run.log().contains(QLatin1String("Could not load Dlls from temp folder.")));
        QTRY_VERIFY_WITH_TIMEOUT(
            (runTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", pid, "--name", "^Error$",
                                                 "windowfocus", "--sync", "key", "Return"}),
             run.finished(2000)),
            30000);
        QVERIFY2(run.process.exitCode() == 1, qPrintable(run.ending()));
    }

    // A log folder that cannot be made (the data folder is a file): the program runs without a log
    // file and does not claim one in a popup. The console sink shows how far it got.
    void unusableLogFolderIsNotAnnounced()
    {
        Run run;
        QProcessEnvironment environment = run.environment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), run.notAFolder());
        run.start({"-enablelogging", "-consolelogging", "-disableconnection"}, environment);
        QString output;
        QTRY_VERIFY_WITH_TIMEOUT((output += run.output()).contains(QLatin1String("Starting event loop.")) ||
                                     run.process.state() == QProcess::NotRunning,
                                 60000);
        // Not QVERIFY2: its message, read at once, would take the standard error checked below.
        if (run.process.state() != QProcess::Running)
            QFAIL(qPrintable(run.ending()));
        // Answered once the event loop has run past the start, by when any popup window is mapped.
        QVERIFY(run.send("showStatus"));
        QTRY_VERIFY_WITH_TIMEOUT((output += run.output()).contains(QLatin1String("<<showStatus>>")), 30000);
        const QString pid = QString::number(run.process.processId());
        QCOMPARE(runTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", pid, "--name", "."}),
                 QByteArray());
        QVERIFY(run.send("exit"));
        QVERIFY(run.finished(60000));
        const QString ending = run.ending();
        QVERIFY2(run.process.exitCode() == 0, qPrintable(ending));
        QVERIFY2(ending.contains(QLatin1String("Cannot open the log file")), qPrintable(ending));
    }

    void shiftTurnsLoggingOn()
    {
        Run run;
        // The server lets go of a key once the client that pressed it leaves: xdotool holds Shift
        // while it sleeps.
        QProcess shift;
        shift.start(QStringLiteral("xdotool"), {"keydown", "shift", "sleep", "60"});
        QVERIFY(shift.waitForStarted());
        QTest::qWait(500);
        run.start({"-disableconnection"});
        QTRY_VERIFY_WITH_TIMEOUT(run.log().contains(QLatin1String("Starting event loop.")) ||
                                     run.process.state() == QProcess::NotRunning,
                                 60000);
        shift.kill();
        shift.waitForFinished();
        QVERIFY2(run.process.state() == QProcess::Running, qPrintable(run.ending()));
        // Debug level by default, and the "logging" popup names the level and the file.
        QVERIFY(run.log().contains(QLatin1String("Dlls copied to temp folder successfully.")));
        const QString pid = QString::number(run.process.processId());
        QTRY_VERIFY_WITH_TIMEOUT(
            !runTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", pid, "--name", "."})
                 .isEmpty(),
            30000);
        QVERIFY(run.send("exit"));
        QVERIFY(run.finished(60000));
        QVERIFY2(run.process.exitCode() == 0, qPrintable(run.ending()));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_Startup.moc"
