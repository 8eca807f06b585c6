// The QLP framing engine: prefix synchronisation, answers against dispatched commands, waits,
// cancellation and the single disconnection after a receive error.
#include "ProtocolBase.h"
#include "QlpTestKit.h"

#include <QTest>
#include <cerrno>
#include <mutex>
#include <vector>

using namespace qlptest;

namespace {

// An engine with one receiver command (0x30, one byte) and one answer (0x21, four bytes).
class EngineProbe : public ProtocolBase
{
public:
    EngineProbe()
    {
        SetCmdPrefix("qlpcmd\0\0", 8);
        SetParser(0x30, [this](std::string &body) {
            body.assign(1, '\0');
            if (!ReadExactly(&body[0], 1))
                return -1;
            ++parses;
            return 1;
        });
        SetHandler(0x30, [this](const std::string &body) {
            std::lock_guard<std::mutex> guard(lock);
            handled.push_back(body);
            return -1;
        });
        SetParser(0x21, [this](std::string &) {
            char bytes[4];
            if (!ReadExactly(bytes, 4))
                return -1;
            std::lock_guard<std::mutex> guard(lock);
            answer.assign(bytes, 4);
            return 4;
        });
    }
    ~EngineProbe() override { StopThreads(); }

    std::vector<std::string> handledBodies()
    {
        std::lock_guard<std::mutex> guard(lock);
        return handled;
    }

    std::mutex lock;
    std::vector<std::string> handled;
    std::string answer;
    std::atomic<int> parses{0};
    std::atomic<int> disconnects{0};
    std::thread::id networkThread, disconnectThread;

protected:
    bool IsPeerAlive() override
    {
        std::lock_guard<std::mutex> guard(lock);
        networkThread = std::this_thread::get_id();
        return true;
    }
    void OnDisconnected() override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            disconnectThread = std::this_thread::get_id();
        }
        ++disconnects;
        ProtocolBase::OnDisconnected();
    }
};

struct Engine
{
    QlpMemoryChannel channel;
    QlpLogCapture log;
    EngineProbe engine;
    Engine()
    {
        engine.SetLogger(&log.sink);
        engine.SetIOChannel(&channel);
        engine.OpenConnect(false);
    }
    ~Engine() { engine.SetLogger(nullptr); }
    size_t handledCount() { return engine.handledBodies().size(); }
};

} // namespace

class TestQlpEngine : public QObject
{
    Q_OBJECT
private slots:
    void strayBytesBeforeThePrefixAreDropped()
    {
        const auto owned = std::make_unique<Engine>();
        Engine &e = *owned;
        e.channel.setMaxChunk(1); // every body read comes short
        e.channel.feed("XY" + command(0x30, "a") + "q" + command(0x30, "b"));
        QVERIFY(waitUntil([&] { return e.handledCount() == 2; }, 5000));
        QCOMPARE(e.engine.handledBodies(), (std::vector<std::string>{"a", "b"}));
        QCOMPARE(e.log.count("NetworkThread unknown prefix data 0x58"), 1);
        QCOMPARE(e.log.count("NetworkThread unknown prefix data 0x71"), 1);
    }

    void aShortPrefixIsPeekedAgain()
    {
        const auto owned = std::make_unique<Engine>();
        Engine &e = *owned;
        const std::string message = command(0x30, "c");
        e.channel.feed(message.substr(0, 5));
        QVERIFY(waitUntil([&] { return e.log.contains("NetworkThread no enough data to match prefix 5"); },
                          5000));
        e.channel.feed(message.substr(5));
        QVERIFY(waitUntil([&] { return e.handledCount() == 1; }, 5000));
        QVERIFY(e.engine.IsConnected());
    }

    void anExpectedAnswerNeverReachesTheDispatcher()
    {
        const auto owned = std::make_unique<Engine>();
        Engine &e = *owned;
        const int result = answered(
            e.channel, [&] { return e.engine.RequestCommand(0x2F, 0x30, L"Probe", "", true, 5); },
            command(0x30, "z"));
        QCOMPARE(result, 0);
        QCOMPARE(e.engine.parses.load(), 1);
        // The same code unasked goes to its handler; the answer never did.
        e.channel.feed(command(0x30, "y"));
        QVERIFY(waitUntil([&] { return e.handledCount() == 1; }, 5000));
        QCOMPARE(e.engine.handledBodies(), std::vector<std::string>{"y"});
    }

    void answersLandWithTheRequest()
    {
        const auto owned = std::make_unique<Engine>();
        Engine &e = *owned;
        QCOMPARE(answered(
                     e.channel, [&] { return e.engine.RequestCommand(0x20, 0x21, L"Probe", "ab", true, 5); },
                     command(0x21, "1234")),
                 0);
        QCOMPARE(e.engine.answer, std::string("1234"));
        QCOMPARE(e.channel.sent(), command(0x20, "ab"));
    }

    void timeoutZeroReturnsAtOnce()
    {
        const auto owned = std::make_unique<Engine>();
        Engine &e = *owned;
        const int64_t start = nowMs();
        QCOMPARE(e.engine.RequestCommand(0x20, 0x21, L"Probe", "", true, 0), 0);
        QVERIFY(nowMs() - start < 10000); // a hang guard
        QVERIFY(
            e.log.contains("Probe command will not wait for response due to timeout is set to 0 second."));
        // Its late answer has no handler: skipped, and the connection reads on.
        e.channel.feed(command(0x21, "1234") + command(0x30, "n"));
        QVERIFY(waitUntil([&] { return e.handledCount() == 1; }, 5000));
        QVERIFY(e.engine.answer.empty());
    }

    void anUnansweredRequestNamesItselfAndItsWait()
    {
        const auto owned = std::make_unique<Engine>();
        Engine &e = *owned;
        QCOMPARE(e.engine.RequestCommand(0x20, 0x21, L"Probe", "", true, 1), -6528101);
        QCOMPARE(QString::fromStdWString(e.engine.GetErrorString()).section(" [", 0, 0),
                 QStringLiteral("Probe command failed to receive response packet within 1 seconds."));
        QVERIFY(e.engine.IsConnected());
    }

    void closingDuringAWaitCancelsIt()
    {
        const auto owned = std::make_unique<Engine>();
        Engine &e = *owned;
        std::future<int> result = std::async(
            std::launch::async, [&] { return e.engine.RequestCommand(0x20, 0x21, L"Probe", "", true, 10); });
        QVERIFY(e.channel.waitForSent(1, 5000));
        const int64_t start = nowMs();
        e.engine.CloseConnect();
        QCOMPARE(result.get(), -6528101);
        QVERIFY(nowMs() - start < 8000); // the wait would last ten seconds
        QCOMPARE(QString::fromStdWString(e.engine.GetErrorString()).section(" [", 0, 0),
                 QStringLiteral("Cancel command failed to receive response packet within ? seconds."));
        QCOMPARE(e.engine.disconnects.load(), 0);
    }

    void aFailedSendIsTheSystemError()
    {
        const auto owned = std::make_unique<Engine>();
        Engine &e = *owned;
        e.channel.setSendError(EPIPE);
        QCOMPARE(e.engine.RequestCommand(0x20, 0x21, L"Probe", "", true, 5), -EPIPE);
    }

    void aReceiveErrorDisconnectsOnceOnTheRunner()
    {
        const auto owned = std::make_unique<Engine>();
        Engine &e = *owned;
        e.channel.feed(command(0x30, "a"));
        e.channel.endInput();
        QVERIFY(waitUntil([&] { return e.engine.disconnects.load() == 1; }, 5000));
        QVERIFY(waitUntil([&] { return !e.engine.IsConnected(); }, 5000));
        QCOMPARE(e.engine.GetErrorCode(), -6528002);
        std::lock_guard<std::mutex> guard(e.engine.lock);
        QVERIFY(e.engine.disconnectThread != e.engine.networkThread);
        QVERIFY(e.engine.disconnectThread != std::this_thread::get_id());
    }

    void reconnectNeedsAnOpenChannel()
    {
        const auto owned = std::make_unique<Engine>();
        Engine &e = *owned;
        e.engine.CloseConnect();
        QCOMPARE(e.engine.ReConnect(), -6527004);
        QVERIFY(QString::fromStdWString(e.engine.GetErrorString())
                    .startsWith("Failed to init object: Invalid m_Socket"));
        QlpMemoryChannel refusing;
        refusing.setOpenResult(-1);
        e.engine.SetIOChannel(&refusing);
        QCOMPARE(e.engine.OpenConnect(false), -6528101);
        e.engine.SetIOChannel(&e.channel);
    }
};

QObject *makeEngineTest()
{
    return new TestQlpEngine;
}

#include "tst_Engine.moc"
