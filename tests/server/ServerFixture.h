#pragma once

#include "CapturingLogSink.h"
#include "PipeConnection.h"
#include "QuietWorkers.h"
#include "StreamCapture.h"
#include "TVKClientConnection.h"
#include "TVKConnectionClient.h"
#include "TVKInputSink.h"
#include "TVKScreenGrabberData.h"
#include "TVKServer.h"
#include "TVKServerSideConnectionHandler.h"
#include "TVKSessionCipher.h"
#include "TVKVisibleMutexLocker.h"

#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

// Runs a task in the thread it is moved to and moves back home. Called by name, so that Qt builds the
// call; the blocking call's own hand-over runs on futexes ThreadSanitizer cannot see, so the runner
// marks it: event() takes the hand-over before Qt touches the runner in that thread.
class ThreadRunner : public QObject
{
    Q_OBJECT
public:
    static char *handOver()
    {
        static char key;
        return &key;
    }
    const std::function<void()> *task = nullptr;
    QThread *home = nullptr;

    bool event(QEvent *event) override
    {
        gfVisibleHandOverAcquire(handOver());
        return QObject::event(event);
    }

public slots:
    void run()
    {
        (*task)();
        moveToThread(home);
        gfVisibleHandOverRelease(handOver());
    }
};

// Runs the function in the object's thread and waits for it.
inline void runIn(QObject *object, const std::function<void()> &function)
{
    if (object->thread() == QThread::currentThread()) {
        function();
        return;
    }
    ThreadRunner runner;
    runner.task = &function;
    runner.home = QThread::currentThread();
    runner.moveToThread(object->thread());
    gfVisibleHandOverRelease(ThreadRunner::handOver());
    QMetaObject::invokeMethod(&runner, "run", Qt::BlockingQueuedConnection);
    gfVisibleHandOverAcquire(ThreadRunner::handOver());
}

inline QByteArray framed(const QByteArray &payload, int type = -1)
{
    QByteArray out;
    const quint32 length = static_cast<quint32>(payload.size());
    out.append(static_cast<char>(length >> 24)).append(static_cast<char>(length >> 16));
    out.append(static_cast<char>(length >> 8)).append(static_cast<char>(length));
    if (type >= 0)
        out.append(static_cast<char>(type));
    return out + payload;
}

struct Block
{
    int type = 0;
    QByteArray payload;
};

// Splits written bytes into blocks, leaving out the empty keep-alive blocks.
inline QList<Block> unframe(const QByteArray &bytes, bool typed)
{
    QList<Block> blocks;
    const int header = typed ? 5 : 4;
    int offset = 0;
    while (bytes.size() - offset >= header) {
        const auto *b = reinterpret_cast<const quint8 *>(bytes.constData() + offset);
        const int length =
            static_cast<int>((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3]);
        if (bytes.size() - offset - header < length)
            break;
        if (length > 0)
            blocks.append({typed ? b[4] : 0, bytes.mid(offset + header, length)});
        offset += header + length;
    }
    return blocks;
}

// A frame item encoded with the hybrid codec, held by the test as the capture pool would.
struct Frame
{
    explicit Frame(const QByteArray &payload, int paddingX = 0)
    {
        item = new TVKScreenGrabberData(1, nullptr);
        item->mpLock(QStringLiteral("pool"));
        item->mvCodecType = 1;
        item->mvPayload = payload;
        item->mvPaddingX = paddingX;
    }
    ~Frame() { item->mpUnlock(QStringLiteral("pool")); }
    TVKScreenGrabberDataWrapper wrapper() const
    {
        return TVKScreenGrabberDataWrapper(QStringLiteral("test"), item);
    }
    TVKScreenGrabberData *item;
};

// A connection client that hands out in-memory connections, not yet connected, and keeps track of them.
class PipeClient : public TVKConnectionClient
{
    Q_OBJECT
public:
    struct Made
    {
        QString descriptor;
        QString address;
        QPointer<PipeConnection> pipe;
    };

    TVKAbstractConnection *mpAddConnection(const QString &descriptor, const QString &address) override
    {
        auto *pipe = new PipeConnection(false);
        mvMade.append({descriptor, address, pipe});
        return pipe;
    }
    TVKAbstractUDPConnection *mpAddUDPConnection(const QString &, quint16, quint16, int) override
    {
        return nullptr;
    }

    QList<Made> mvMade;
};

// Records the remote input the server passes on.
class RecordingInputSink : public TVKInputSink
{
public:
    void mpSendMouseEvent(bool left, bool middle, bool right, int x, int y, int wheel, int, int) override
    {
        mvLines.append(QStringLiteral("mouse %1%2%3 %4,%5 %6")
                           .arg(left)
                           .arg(middle)
                           .arg(right)
                           .arg(x)
                           .arg(y)
                           .arg(wheel));
    }
    void mpSendKeyEvent(int key, int modifiers, const QString &text, bool pressed) override
    {
        mvLines.append(QStringLiteral("key %1 %2 '%3' %4").arg(key).arg(modifiers).arg(text).arg(pressed));
    }
    void mpSimulateKeyCombination(const QString &combination) override
    {
        mvLines.append(QStringLiteral("combination %1").arg(combination));
    }
    QStringList mvLines;
};

// A server with one outgoing entry over in-memory connections, driven the way a Base Unit would.
class ServerFixture
{
public:
    explicit ServerFixture(bool encrypted = true, TVKServerWorkerCreators workers = QuietWorkers::none())
        : mvWorkers(std::move(workers))
    {
        mvLog = CapturingLogSink::attach(0);
        gfAsymmetricEncryption_CreateKeyPair(mvBaseUnitPrivateKey, mvBaseUnitPublicKey);
        mvServer = std::make_unique<TVKServer>(false);
        mvServer->mpGetPrivate()->mpSetInputSink(&mvInput);
        mvServer->mpSetDataConnectionEncrypted(encrypted);
        mvServer->mpSetConnectionClient(&mvClient);
        mvServer->mpSetOutgoingConnections(
            {qMakePair(QStringLiteral("10.0.0.1:9876"), QStringLiteral("second"))});
    }
    ~ServerFixture()
    {
        mvKeepAlive.stop();
        mvServer.reset();
        mvLog->detach();
    }

    TVKServerP *server() const { return mvServer->mpGetPrivate(); }
    TVKServerSideConnectionHandler *handler() const { return server()->mfGetConnectionHandler(); }
    TVKClientConnection *session() const
    {
        const auto sessions = handler()->mpGetConnections();
        return sessions.isEmpty() ? nullptr : sessions.first();
    }
    PipeConnection *pipe(int index) const { return mvClient.mvMade.value(index).pipe.data(); }
    PipeConnection *admin() const { return latest(QStringLiteral("<AdminConnection")); }
    PipeConnection *data() const { return latest(QStringLiteral("<DataConnection")); }
    // The newest connection still alive whose descriptor starts with the text.
    PipeConnection *latest(const QString &descriptor) const
    {
        for (int index = mvClient.mvMade.size() - 1; index >= 0; --index) {
            if (mvClient.mvMade[index].descriptor.startsWith(descriptor) && mvClient.mvMade[index].pipe)
                return mvClient.mvMade[index].pipe.data();
        }
        return nullptr;
    }

    void connect(PipeConnection *pipe)
    {
        runIn(pipe, [pipe] { pipe->setConnected(true); });
    }
    void drop(PipeConnection *pipe)
    {
        runIn(pipe, [pipe] { pipe->setConnected(false); });
    }
    void send(const QString &xml, PipeConnection *to = nullptr)
    {
        PipeConnection *pipe = to ? to : admin();
        const QByteArray bytes = framed(xml.toUtf8());
        runIn(pipe, [pipe, bytes] { pipe->feed(bytes); });
    }
    QByteArray written(PipeConnection *pipe) const
    {
        QByteArray bytes;
        if (pipe)
            runIn(pipe, [&] { bytes = pipe->written(); });
        return bytes;
    }
    void clearWritten(PipeConnection *pipe)
    {
        runIn(pipe, [pipe] { pipe->clearWritten(); });
    }
    // The admin messages the server wrote since the last clear.
    QStringList adminMessages() const
    {
        QStringList messages;
        for (const Block &block : unframe(written(admin()), false))
            messages.append(QString::fromUtf8(block.payload));
        return messages;
    }
    QList<Block> dataBlocks(bool typed = true) const { return unframe(written(data()), typed); }
    QString encryptForServer(const QString &text) const
    {
        QString cipher;
        gfAsymmetricEncryption_EncryptMessageWithPublicKey(text, session()->mpGetPublicKey(), cipher);
        return cipher;
    }

    // Starts the server and brings the admin connection up; true when it is up.
    bool start()
    {
        if (!mvServer->mpStart() || mvClient.mvMade.isEmpty())
            return false;
        connect(admin());
        return QTest::qWaitFor(
            [&] { return !session()->mpGetClientAddress().startsWith(QLatin1String("10.")); });
    }
    // Key exchange and authentication with the given version.
    bool authenticate(const QString &version = QStringLiteral("1.1.0"), const QString &extra = QString())
    {
        send(QStringLiteral("<Kavro><Action command='exchangePublicKeys' publicKey='%1'/></Kavro>")
                 .arg(mvBaseUnitPublicKey.toHtmlEscaped()));
        send(QStringLiteral("<Kavro><Action command='authenticate' version='%1' %2/></Kavro>")
                 .arg(version, extra));
        return QTest::qWaitFor([&] { return session()->mpIsAuthenticated(); });
    }
    // Data connection "R1" up and announced active; true when the session is connected.
    bool establish(const QString &version = QStringLiteral("1.1.0"), const QString &extra = QString())
    {
        if (!start())
            return false;
        if (!authenticate(version, extra))
            return false;
        send(QStringLiteral("<Kavro><Action command='requestDataConnection' sessionID='R1'/></Kavro>"));
        if (!QTest::qWaitFor([&] { return mvClient.mvMade.size() == 2; }))
            return false;
        mvTypedData = version >= QLatin1String("1.1.0");
        connect(data());
        mfStartKeepAlive();
        send(QStringLiteral("<Kavro><DataConnectionActive/></Kavro>"));
        return QTest::qWaitFor([&] { return session()->mpIsConnected(); });
    }

    // Keeps both channels alive as a Base Unit does: bytes every 500 ms, an Alive message every 2 s.
    void mfStartKeepAlive()
    {
        mvKeepAlive.setInterval(500);
        QObject::connect(&mvKeepAlive, &QTimer::timeout, [this] {
            if (PipeConnection *pipe = data()) {
                const QByteArray empty = framed(QByteArray(), mvTypedData ? 0 : -1);
                runIn(pipe, [pipe, empty] { pipe->feed(empty); });
            }
            if (PipeConnection *pipe = admin()) {
                const QByteArray bytes =
                    ++mvKeepAliveTicks % 4 == 0 ? framed("<Kavro><Alive/></Kavro>") : framed(QByteArray());
                runIn(pipe, [pipe, bytes] { pipe->feed(bytes); });
            }
        });
        mvKeepAlive.start();
    }

    QuietWorkers mvWorkers;
    QTimer mvKeepAlive;
    int mvKeepAliveTicks = 0;
    bool mvTypedData = true;
    CapturingLogSink *mvLog;
    PipeClient mvClient;
    RecordingInputSink mvInput;
    std::unique_ptr<TVKServer> mvServer;
    QString mvBaseUnitPrivateKey;
    QString mvBaseUnitPublicKey;
};
