#include "BaseHarness.h"
#include "Exception.h"

#include <QTest>

using namespace unifiedprotocol;

class TestBaseModule : public QObject
{
    Q_OBJECT
private slots:
    // code 0: the listener gets the request and nothing is answered.
    void showMessageRequests_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("message only") << R"({"message":"hello"})" << 0 << "";
        QTest::newRow("unknown level") << R"({"message":"hello","level":"loud"})" << 0 << "";
        QTest::newRow("numeric level") << R"({"message":"m","level":2})" << 1004
                                       << "Invalid parameter received:level: reqiured type is string,";
        QTest::newRow("numeric title") << R"({"message":"m","title":7})" << 1004
                                       << "Invalid parameter received:title :Required type is string,";
        QTest::newRow("both")
            << R"({"message":"m","level":2,"title":7})" << 1004
            << "Invalid parameter received:level: reqiured type is string,title :Required type is string,";
        QTest::newRow("no message") << R"({"title":"t"})" << 1003
                                    << "Required parameter not(/invalid) received: message parameter is "
                                       "invalid/missing in showMessage Request";
        QTest::newRow("numeric message") << R"({"message":5})" << 1003
                                         << "Required parameter not(/invalid) received: message parameter is "
                                            "invalid/missing in showMessage Request";
        QTest::newRow("params not an object")
            << R"([1])" << 1003
            << "Required parameter not(/invalid) received: message parameter is "
               "invalid/missing in showMessage Request";
    }
    void showMessageRequests()
    {
        QFETCH(QString, params);
        QFETCH(int, code);
        QFETCH(QString, message);
        BaseHarness h;
        const size_t sent = h.engine.channel.sent.size();
        h.receive(R"({"jsonrpc":"2.0","id":41,"method":"base.showMessage","params":)" + params.toStdString() +
                  "}");
        if (code == 0) {
            QCOMPARE(h.events.showRequests.size(), size_t(1));
            QCOMPARE(h.events.showRequests[0]->getParams().message, std::string("hello"));
            QCOMPARE(h.events.showRequests[0]->getParams().title, std::string());
            QCOMPARE(int(h.events.showRequests[0]->getParams().level), int(SHOW_LOG_INFO));
            QCOMPARE(h.engine.channel.sent.size(), sent);
            return;
        }
        QVERIFY(h.events.showRequests.empty());
        QCOMPARE(h.last()["id"].asInt(), 41);
        QCOMPARE(h.last()["error"]["code"].asInt(), code);
        QCOMPARE(h.last()["error"]["message"].asString(), message.toStdString());
    }

    void showMessageReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("OK") << R"("result":"OK")" << 0 << 1000 << "";
        QTest::newRow("ok") << R"("result":"ok")" << 1 << 1000 << "";
        QTest::newRow("object") << R"("result":{})" << 1 << 1000 << "";
        QTest::newRow("-32601") << R"("error":{"code":-32601,"message":"missing"})" << 1 << 1000 << "missing";
        QTest::newRow("3002") << R"("error":{"code":3002})" << 1 << 3002 << "";
    }
    void showMessageReplies()
    {
        QFETCH(QString, reply);
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(QString, message);
        BaseHarness h;
        JsonRpcMessage request;
        request.setType(JSONRPC_REQUEST);
        request.setMethod("base.showMessage");
        const int id = h.engine.protocol.sendRequest(request, h.base, 5).asInt();
        h.receive(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + "," + reply.toStdString() + "}");
        QCOMPARE(h.events.statuses.size(), size_t(1));
        QCOMPARE(int(h.events.statuses[0].status), status);
        QCOMPARE(int(h.events.statuses[0].errorCode), code);
        QCOMPARE(h.events.statuses[0].errorMessage, message.toStdString());
    }

    void setupRequestAnsweredOnce()
    {
        BaseHarness h;
        h.receive(
            R"({"jsonrpc":"2.0","id":12,"method":"base.setupModules","params":[{"name":"compositor"}]})");
        QCOMPARE(h.events.setupRequests.size(), size_t(1));
        const size_t sent = h.engine.channel.sent.size();
        h.events.setupRequests[0]->sendError(INVALID);
        QCOMPARE(h.engine.channel.sent.size(), sent + 1);
        QCOMPARE(h.last()["error"]["code"].asInt(), 1000);
        QCOMPARE(h.last()["id"].asInt(), 12);
        QVERIFY_EXCEPTION_THROWN(h.events.setupRequests[0]->sendError(INVALID), InvalidOperationError);
        QCOMPARE(h.engine.channel.sent.size(), sent + 1);
    }

    void unknownBaseRequestIsNotAnswered()
    {
        BaseHarness h;
        const size_t sent = h.engine.channel.sent.size();
        h.receive(R"({"jsonrpc":"2.0","id":13,"method":"base.reboot","params":{}})");
        h.receive(R"({"jsonrpc":"2.0","id":14,"method":"base","params":{}})");
        QCOMPARE(h.engine.channel.sent.size(), sent);
        QVERIFY(h.events.events.empty());
    }

    void destructionTellsTheListener()
    {
        BaseHarness h;
        h.engine.channel.lose();
        QCOMPARE(h.events.events, std::vector<std::string>{"destroyed"});
        QVERIFY(!h.engine.protocol.getBaseModule());
    }
};

QTEST_GUILESS_MAIN(TestBaseModule)
#include "tst_BaseModule.moc"
