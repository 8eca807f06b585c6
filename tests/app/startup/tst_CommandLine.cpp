/*
 * Feeds lists of switches to gfParseCommandLine() and compares the whole outcome, including what
 * must not be printed or logged. The cases show a parser that goes from left to right: an unknown
 * word is reported and passed over, while a missing or rejected value ends the parsing with
 * gExitUsage. Each test starts from a fresh result through parse(), so none depends on another.
 */
#include "CommandLine.h"

#include <QTest>

// The program's switches: arguments in, values, printed text, log lines and exit code out.
class TestCommandLine : public QObject
{
    Q_OBJECT

    static CommandLineResult parse(const QStringList &switches)
    {
        // The program's name goes first, as in argv. It is not taken for a switch: defaults()
        // passes nothing else and expects no output.
        return gfParseCommandLine(QStringList{QStringLiteral("Lumicaster_for_Windows")} + switches);
    }

private slots:
    void defaults()
    {
        const CommandLineResult result = parse({});
        QVERIFY(result.mpProceed());
        QVERIFY(result.output.isEmpty());
        QVERIFY(result.logLines.isEmpty());
        const CommandLineOptions &o = result.options;
        QCOMPARE(o.loggingEnabled, false);
        QCOMPARE(o.logLevel, 0);
        QCOMPARE(o.usbAudioEnabled, true);
        // QCOMPARE needs the same type on both sides, hence the cast here and on the exit codes
        // below.
        QCOMPARE(o.baseUnitPort, quint16(6542));
        QCOMPARE(o.batteryThreshold, 10);
        QCOMPARE(o.capturingEngineType, 0);
        // Stands for no tester at all, as 0, 1 and 2 are the modes.
        QCOMPARE(o.testerMode(), -1);
    }

    void values()
    {
        // A switch with a value takes up the next word, one without takes none, so the two kinds
        // can be mixed freely.
        const CommandLineResult result =
            parse({"-baseunitaddress", "10.0.0.7", "-baseunitport", "9876", "-hybridconnectionmode", "-autoshow",
                   "-disableUSBAudio", "-osResolution", "1280x720", "-osText", "hello", "-gstreamersource",
                   "videotestsrc", "-batterythreshold", "25", "-capturingenginetype", "vantu_advanced",
                   "-loglevel", "info", "-enablelogging", "-disableconnection"});
        QVERIFY(result.mpProceed());
        QVERIFY(result.output.isEmpty());
        const CommandLineOptions &o = result.options;
        QCOMPARE(o.baseUnitAddress, QStringLiteral("10.0.0.7"));
        QCOMPARE(o.baseUnitPort, quint16(9876));
        // -disableUSBAudio clears a flag that is on by default; the other four switches set
        // theirs.
        QVERIFY(o.hybridConnectionMode && o.autoShow && !o.usbAudioEnabled && o.loggingEnabled &&
                o.connectionDisabled);
        // One word fills both fields: "1280x720" is split at the x.
        QCOMPARE(o.osWidth, 1280);
        QCOMPARE(o.osHeight, 720);
        QCOMPARE(o.gstreamerSource, QStringLiteral("videotestsrc"));
        QCOMPARE(o.batteryThreshold, 25);
        QCOMPARE(o.capturingEngineType, 3);
        QCOMPARE(o.logLevel, 2);
        // The lines follow the order of the switches. Thirteen switches give twelve lines, because
        // -loglevel leaves none.
        QCOMPARE(result.logLines,
                 QStringList({"Base unit address 10.0.0.7 was passed.", "Base unit port 9876 was passed.",
                              "The 'hybridconnectionmode' command line parameter was passed.",
                              "The 'autoshow' command line parameter was passed.",
                              "The 'disableUSBAudio' command line parameter was passed.",
                              "OSResolution 1280x720 was passed.", "OSText hello was passed.",
                              "gstreamer source videotestsrc was passed.",
                              "The 'batterythreshold' command line parameter was passed.",
                              "The 'capturingenginetype' command line parameter was passed.",
                              "The 'enablelogging' command line parameter was passed.",
                              "The 'disableconnection' command line parameter was passed."}));
    }

    void testAndBandwidthTestAreOneSwitch()
    {
        for (const char *name : {"-test", "-bandwidthtest"}) {
            const CommandLineResult result = parse({name});
            QCOMPARE(result.options.testerMode(), 1);
            // Both spellings log the same name, so the log does not tell which one was given.
            QCOMPARE(result.logLines, QStringList{"The 'bandwidthtest' command line parameter was passed."});
        }
    }

    // The lowest mode among the given switches wins: -extendedDesktopTest (2) with -bandwidthtest
    // (1) gives 1, and -connectiontest (0) beats either.
    void testerPrecedence_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<int>("mode");
        QTest::newRow("connection over bandwidth") << QStringList{"-test", "-connectiontest"} << 0;
        QTest::newRow("connection over extended") << QStringList{"-extendedDesktopTest", "-connectiontest"} << 0;
        QTest::newRow("bandwidth over extended") << QStringList{"-extendedDesktopTest", "-bandwidthtest"} << 1;
        QTest::newRow("extended alone") << QStringList{"-extendedDesktopTest"} << 2;
    }
    void testerPrecedence()
    {
        QFETCH(QStringList, switches);
        QFETCH(int, mode);
        QCOMPARE(parse(switches).options.testerMode(), mode);
    }

    // The word after a switch that needs a value is taken as it stands, even with a dash in front.
    // So "-autoshow" becomes the address and switches nothing on, and "-loglevel" becomes the
    // screen text and asks for no level.
    void valueIsNeverASwitch()
    {
        const CommandLineResult result = parse({"-baseunitaddress", "-autoshow", "-osText", "-loglevel"});
        QVERIFY(result.mpProceed());
        QCOMPARE(result.options.baseUnitAddress, QStringLiteral("-autoshow"));
        QCOMPARE(result.options.autoShow, false);
        QCOMPARE(result.options.osText, QStringLiteral("-loglevel"));
        QVERIFY(result.output.isEmpty());
    }

    void unknownSwitchesAreReportedAndSkipped()
    {
        // The logging manager's "-logfile x" is no switch of ours: both words are reported, and
        // what follows is still read.
        const CommandLineResult result = parse({"-logfile", "x", "-autoshow", "-AutoShow"});
        QVERIFY(result.mpProceed());
        // One line for each unknown word, in order. "-AutoShow" is among them because case counts
        // in switch names.
        QCOMPARE(result.output, QStringLiteral("ERROR: Invalid switch \"-logfile\"\n"
                                               "ERROR: Invalid switch \"x\"\n"
                                               "ERROR: Invalid switch \"-AutoShow\"\n"));
        QCOMPARE(result.options.autoShow, true);
    }

    void missingValue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // These switches share one sentence; the three rows after the loop have their own wording.
        const char *table[][2] = {
            {"-osText", "the on screen text"},
            {"-osColor", "the on screen color"},
            {"-osContent", "the on screen content"},
            {"-osResolution", "the on screen resolution"},
            {"-baseunitaddress", "base unit address"},
            {"-baseunitport", "base unit port"},
            {"-gstreamersource", "gstreamer source"},
            {"-loglevel", "log level"},
        };
        for (const auto &row : table)
            QTest::newRow(row[0]) << QString(row[0])
                                  << QStringLiteral("ERROR: Too few arguments while defining %1.\n").arg(row[1]);
        QTest::newRow("-bandwidthtestfilename")
            << "-bandwidthtestfilename" << "ERROR: Too few arguments while specifying bandwidth test filename.\n";
        QTest::newRow("-batterythreshold")
            << "-batterythreshold" << "ERROR: Too few arguments while specifying the battery threshold.\n";
        QTest::newRow("-capturingenginetype")
            << "-capturingenginetype" << "ERROR: Too few arguments while specifying the capturing engine.\n";
    }
    void missingValue()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        // The tested switch comes last, so no word is left for its value. The valid switch before
        // it does not change the outcome.
        const CommandLineResult result = parse({"-autoshow", name});
        QCOMPARE(result.exitCode, int(gExitUsage));
        QCOMPARE(result.output, text);
    }

    void rejectedValues_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QString>("text");
        // The sentence shared by the port and the battery threshold; engine and log level have
        // texts of their own. Giving arg() both strings at once fills the places in one pass, so a
        // '%' in the value could not be taken for a placeholder.
        const auto invalid = [](const char *value, const char *name) {
            return QStringLiteral("ERROR: Invalid value \"%1\" for %2.\n").arg(value, name);
        };
        QTest::newRow("port text") << QStringList{"-baseunitport", "abc"} << invalid("abc", "-baseunitport");
        // Ports run from 1 to 65535, so 0 and 65536 are the nearest values outside. 65536 must be
        // refused before it is narrowed to 16 bits, where it would become 0.
        QTest::newRow("port 0") << QStringList{"-baseunitport", "0"} << invalid("0", "-baseunitport");
        QTest::newRow("port 65536") << QStringList{"-baseunitport", "65536"} << invalid("65536", "-baseunitport");
        // The whole word has to be a number; the leading 80 is not enough.
        QTest::newRow("port trailing text") << QStringList{"-baseunitport", "80x"} << invalid("80x", "-baseunitport");
        QTest::newRow("threshold 101") << QStringList{"-batterythreshold", "101"}
                                       << invalid("101", "-batterythreshold");
        // Despite its dash, "-1" is read as the value and then refused for its range, not reported
        // as an unknown switch.
        QTest::newRow("threshold -1") << QStringList{"-batterythreshold", "-1"} << invalid("-1", "-batterythreshold");
        QTest::newRow("threshold text") << QStringList{"-batterythreshold", "low"}
                                        << invalid("low", "-batterythreshold");
        // Engine names are matched with case, unlike log levels, where "Warn" is accepted.
        QTest::newRow("engine in capitals") << QStringList{"-capturingenginetype", "VANTU_BASIC"}
                                            << "ERROR: Unknown capturing engine specified.\n";
        // "status" is refused in either case, whereas a word such as "verbose" passes and gives
        // level 4.
        QTest::newRow("log level status") << QStringList{"-loglevel", "status"}
                                          << "ERROR: \"status\" is not a known log level.\n";
        QTest::newRow("log level STATUS") << QStringList{"-loglevel", "STATUS"}
                                          << "ERROR: \"STATUS\" is not a known log level.\n";
    }
    void rejectedValues()
    {
        QFETCH(QStringList, switches);
        QFETCH(QString, text);
        // Parsing stops at the rejected value: the later switch is not read.
        const CommandLineResult result = parse(switches + QStringList{"-autoshow"});
        QCOMPARE(result.exitCode, int(gExitUsage));
        QCOMPARE(result.output, text);
        QCOMPARE(result.options.autoShow, false);
    }

    // The outermost accepted values. With the refused 0 and 65536 for the port, and -1 and 101 for
    // the threshold, they fix both ranges at both ends.
    void acceptedLimits()
    {
        CommandLineResult result = parse({"-baseunitport", "65535", "-batterythreshold", "0"});
        QVERIFY(result.mpProceed());
        QCOMPARE(result.options.baseUnitPort, quint16(65535));
        QCOMPARE(result.options.batteryThreshold, 0);
        result = parse({"-baseunitport", "1", "-batterythreshold", "100"});
        QCOMPARE(result.options.baseUnitPort, quint16(1));
        QCOMPARE(result.options.batteryThreshold, 100);
    }

    void logLevelWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("level");
        QTest::newRow("debug") << "debug" << 0;
        QTest::newRow("Warn") << "Warn" << 3;
        QTest::newRow("fatal") << "fatal" << 5;
        // An unknown word is no error here: parsing goes on with level 4.
        QTest::newRow("unknown word") << "verbose" << 4;
    }
    void logLevelWords()
    {
        QFETCH(QString, word);
        QFETCH(int, level);
        const CommandLineResult result = parse({"-loglevel", word});
        QVERIFY(result.mpProceed());
        QCOMPARE(result.options.logLevel, level);
        // The level is taken over without a log line, unlike the other switches in values().
        QVERIFY(result.logLines.isEmpty());
    }
};

// Parsing needs no windows, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_CommandLine.moc"
