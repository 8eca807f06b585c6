// Error records of the mirroring library: texts, locations, save and restore, copies, the silent sink.
#include "QlpTestKit.h"

#include <QTest>
#include <cerrno>
#include <cstring>

namespace {

QString text(VXErrorHandler &handler)
{
    return QString::fromStdWString(handler.GetErrorString());
}

} // namespace

class TestQlpErrors : public QObject
{
    Q_OBJECT
private slots:
    void successNamesItsSite()
    {
        VXErrorHandler handler;
        QCOMPARE(text(handler), QStringLiteral("OK [:0]"));
        handler.SetError(0, L"", L"", 42, "C:\\src\\QLPClient\\ProtocolBase.cpp");
        QCOMPARE(text(handler), QStringLiteral("OK [ProtocolBase.cpp:42]"));
        handler.SetError(3, L"", L"", 7, "/src/QLPClient/CmdClient.cpp");
        QCOMPARE(handler.GetErrorCode(), 3);
        QCOMPARE(text(handler), QStringLiteral("OK [CmdClient.cpp:7]"));
        QCOMPARE(QString::fromStdWString(handler.GetErrorLocation()), QStringLiteral("CmdClient.cpp:7"));
    }

    void tableTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("arg1");
        QTest::addColumn<QString>("arg2");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both arguments")
            << -6528101 << "GetDeviceCap"
            << "10"
            << "GetDeviceCap command failed to receive response packet within 10 seconds.";
        QTest::newRow("cancel") << -6528101 << "Cancel"
                                << "?"
                                << "Cancel command failed to receive response packet within ? seconds.";
        QTest::newRow("port range")
            << -6528104 << "[5000, 5002]"
            << ""
            << "Can't init any UDP broadcast socket between this port range: [5000, 5002]";
        QTest::newRow("no argument") << -6528002 << ""
                                     << ""
                                     << "The connection has been gracefully closed.";
        QTest::newRow("quoted") << -6528322 << "/tmp/x.log"
                                << ""
                                << "Failed to create log file \"/tmp/x.log\"";
        QTest::newRow("version") << -6527005 << "SendTouchEvent"
                                 << ""
                                 << "Receiver version is too old to support this operation: SendTouchEvent";
    }

    void tableTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, arg1);
        QFETCH(QString, arg2);
        QFETCH(QString, expected);
        VXErrorHandler handler;
        handler.SetError(code, arg1.toStdWString(), arg2.toStdWString(), 123, "/x/ProtocolBase.cpp");
        QCOMPARE(handler.GetErrorCode(), code);
        QCOMPARE(text(handler), expected + QStringLiteral(" [ProtocolBase.cpp:123]"));
    }

    void codesOutsideTheTableUseTheSystemText()
    {
        VXErrorHandler handler;
        handler.SetError(-6527007, L"busy", L"ignored", 9, "PrismletClient.cpp");
        QCOMPARE(text(handler), QStringLiteral("busy [PrismletClient.cpp:9]"));
        handler.SetError(-ECONNRESET, L"", L"", 10, "ProtocolBase.cpp");
        QCOMPARE(text(handler), QString::fromLocal8Bit(std::strerror(ECONNRESET)) + " [ProtocolBase.cpp:10]");
    }

    void restoreBringsBackTheSavedError()
    {
        VXErrorHandler handler;
        handler.SetError(-6528101, L"Login", L"10", 1, "CmdClient.cpp");
        const QString first = text(handler);
        handler.SaveError();
        handler.SetError(-6528002, L"", L"", 2, "ProtocolBase.cpp");
        QCOMPARE(handler.GetErrorCode(), -6528002);
        handler.RestoreError();
        QCOMPARE(handler.GetErrorCode(), -6528101);
        QCOMPARE(text(handler), first);
    }

    void copyTakesTheWholeRecord()
    {
        VXErrorHandler failing, caller;
        failing.SetError(-6528102, L"", L"", 77, "CmdClient.cpp");
        caller.CopyError(failing);
        QCOMPARE(caller.GetErrorCode(), -6528102);
        QCOMPARE(text(caller), text(failing));
    }

    void logsOnlyThroughAnInstalledCallback()
    {
        VXErrorHandler handler;
        QVERIFY(!handler.GetLogger()->IsActive(VX_LOG_ERROR));
        QlpLogCapture capture;
        handler.SetLogger(&capture.sink);
        handler.SetError(-6528002, L"", L"", 5, "ProtocolBase.cpp");
        handler.SetError(0, L"", L"", 6, "ProtocolBase.cpp");
        QCOMPARE(capture.lines().size(), size_t(1));
        QCOMPARE(
            QString::fromStdString(capture.lines()[0]),
            QStringLiteral(
                "ErrorCode=-6528002 -> The connection has been gracefully closed. [ProtocolBase.cpp:5]"));
        handler.SetLogger(nullptr);
        QCOMPARE(handler.GetLogger()->IsActive(VX_LOG_ERROR), false);
    }

    void printAtNamesTheSourceLine()
    {
        QlpLogCapture capture;
        VXLogSink::PrintAt(&capture.sink, "/a/b/CmdClient.cpp", 12, VX_LOG_OPERATION, "Login %s %s", "alice",
                           "xxxx");
        QCOMPARE(QString::fromStdString(capture.lines().at(0)),
                 QStringLiteral("Login alice xxxx [CmdClient.cpp:12]"));
    }

    void derivedObjectsDieThroughTheBase()
    {
        // Run under AddressSanitizer: a non-virtual destructor would be a size-mismatched delete.
        VXErrorHandler *channel = new QlpMemoryChannel;
        delete channel;
        VXErrorHandler *client = new CmdClient;
        delete client;
    }
};

QObject *makeErrorsTest()
{
    return new TestQlpErrors;
}

#include "tst_Errors.moc"
