/*
 * Plays the base unit's side of three kinds of TCP connection on localhost, told apart by the
 * length-prefixed descriptor that a client sends first: core, admin or data. The admin connection
 * runs a scripted handshake of key exchange, authentication and data connection request, and the
 * symmetric key it yields decrypts the data blocks. The core connection checks the prefix reply,
 * answers display requests and reports status. Qt signals and timers drive it all; unfinished
 * bytes wait in a buffer per socket, and messages go to the latest connection of each kind.
 */
#include "ClassicBaseUnitEmulator.h"

#include <QDomDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace {
using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Each data block is decrypted from this same 16-byte start vector, so blocks decode independently
// of one another.
const QByteArray cIv = QByteArray::fromHex("5c7d0a2f68b4e1d9730f4c26a95e8b1d");

// The big-endian length counts the payload only, not the type byte. Three payload bytes with type
// 1 give 00 00 00 03 01 and then the payload; a negative type leaves the type byte out.
QByteArray frame(const QByteArray &payload, int type = -1)
{
    QByteArray out;
    const quint32 length = static_cast<quint32>(payload.size());
    out.append(static_cast<char>(length >> 24)).append(static_cast<char>(length >> 16));
    out.append(static_cast<char>(length >> 8)).append(static_cast<char>(length));
    if (type >= 0)
        out.append(static_cast<char>(type));
    return out + payload;
}

bool oaep(EVP_PKEY *key, bool encrypt, const QByteArray &in, QByteArray &out)
{
    PKeyContext context(EVP_PKEY_CTX_new(key, nullptr), EVP_PKEY_CTX_free);
    if (!context)
        return false;
    if ((encrypt ? EVP_PKEY_encrypt_init(context.get()) : EVP_PKEY_decrypt_init(context.get())) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha1()) <= 0)
        return false;
    const auto *input = reinterpret_cast<const unsigned char *>(in.constData());
    size_t length = 0;
    auto run = [&](unsigned char *output) {
        return encrypt ? EVP_PKEY_encrypt(context.get(), output, &length, input, in.size())
                       : EVP_PKEY_decrypt(context.get(), output, &length, input, in.size());
    };
    // The first run only asks how much room the output may need, the second writes it and sets the
    // real length. Decrypting with a 1024-bit key reserves up to 128 bytes and then shrinks to the
    // text, hence the two resizes.
    if (run(nullptr) <= 0)
        return false;
    out.resize(static_cast<int>(length));
    if (run(reinterpret_cast<unsigned char *>(out.data())) <= 0)
        return false;
    out.resize(static_cast<int>(length));
    return true;
}

// The key must hold at least 16 bytes, as OpenSSL reads that many without being given a length. A
// failed step, bad padding included, clears ok and returns an empty array.
QByteArray aesDecrypt(const QByteArray &key, const QByteArray &cipher, bool &ok)
{
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // One spare block, since OpenSSL may write up to a block more than it was given.
    QByteArray plain(cipher.size() + 16, '\0');
    int first = 0;
    int last = 0;
    ok = EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                            reinterpret_cast<const unsigned char *>(key.constData()),
                            reinterpret_cast<const unsigned char *>(cIv.constData())) == 1 &&
         EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char *>(plain.data()), &first,
                           reinterpret_cast<const unsigned char *>(cipher.constData()), cipher.size()) == 1 &&
         EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(plain.data()) + first, &last) ==
             1;
    plain.resize(ok ? first + last : 0);
    return plain;
}

// The two-byte big-endian length counts UTF-8 bytes, not characters: 300 bytes give 01 2C. The
// text must therefore stay within 65535 bytes.
QByteArray coreFrame(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.append(static_cast<char>(bytes.size() >> 8)).append(static_cast<char>(bytes.size()));
    return out + bytes;
}

QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Both sent to the client and used as the pattern for its reply, so a changed attribute is
// expected back as well.
const char *const cSetPrefix = "<Kavro><Action command='setPrefix' prefix='P' clientSlot='7'/></Kavro>";

// Reads the command from the echoed Action and returns the Result beside it. Missing elements come
// back as null elements whose attributes read as empty, so a text of another shape matches no
// command in the caller.
QDomElement resultOf(const QString &text, QString &command)
{
    QDomDocument document;
    document.setContent(text);
    const QDomElement notify = document.documentElement().firstChildElement(QStringLiteral("Notify"));
    command = notify.firstChildElement(QStringLiteral("Action")).attribute(QStringLiteral("command"));
    return notify.firstChildElement(QStringLiteral("Result"));
}
} // namespace

// The emulator's own key pair, and the public key received from the other side, which stays null
// until the key exchange has succeeded.
struct ClassicBaseUnitEmulator::Keys
{
    PKey own{nullptr, EVP_PKEY_free};
    PKey server{nullptr, EVP_PKEY_free};
};

// Parsing state of one socket. Until described is set, the buffer begins with the descriptor;
// after that the flags stay fixed and the buffer keeps at most the start of an unfinished message
// between reads.
struct ClassicBaseUnitEmulator::Peer
{
    bool described = false;
    bool core = false;
    bool admin = false;
    bool typed = false;
    QByteArray buffer;
};

ClassicBaseUnitEmulator::ClassicBaseUnitEmulator()
    : mvServer(std::make_unique<QTcpServer>()), mvTick(new QTimer(this)), mvStreamTimer(new QTimer(this)),
      mvKeys(std::make_unique<Keys>())
{
    mvClock.start();
    // The bit count is read as a variadic size_t, so the cast is needed where int is narrower.
    mvKeys->own.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024)));
    mvServer->listen(QHostAddress::LocalHost, 0);
    // Remembered because a closed server reports port 0, and resumeListening has to come back on
    // the same port.
    mvPort = mvServer->serverPort();
    connect(mvServer.get(), &QTcpServer::newConnection, this, &ClassicBaseUnitEmulator::onNewConnection);
    connect(mvTick, &QTimer::timeout, this, &ClassicBaseUnitEmulator::onTick);
    mvTick->start(1000);
    mvStreamTimer->setTimerType(Qt::PreciseTimer);
    mvStreamTimer->setInterval(5);
    connect(mvStreamTimer, &QTimer::timeout, this, &ClassicBaseUnitEmulator::onStreamTick);
}

ClassicBaseUnitEmulator::~ClassicBaseUnitEmulator()
{
    for (QTcpSocket *socket : mvServer->findChildren<QTcpSocket *>())
        socket->abort();
}

quint16 ClassicBaseUnitEmulator::port() const
{
    return mvPort;
}

// Stops new connections only; sockets already accepted stay connected.
void ClassicBaseUnitEmulator::stopListening()
{
    mvServer->close();
}

bool ClassicBaseUnitEmulator::resumeListening()
{
    return mvServer->isListening() || mvServer->listen(QHostAddress::LocalHost, mvPort);
}

void ClassicBaseUnitEmulator::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = mvServer->nextPendingConnection()) {
        auto *peer = new Peer;
        // The state lives exactly as long as its socket, so onReadyRead can rely on the pointer
        // held in the property.
        connect(socket, &QObject::destroyed, [peer] { delete peer; });
        socket->setProperty("peerState", QVariant::fromValue(static_cast<void *>(peer)));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ClassicBaseUnitEmulator::onReadyRead(QTcpSocket *socket)
{
    auto *peer = static_cast<Peer *>(socket->property("peerState").value<void *>());
    peer->buffer.append(socket->readAll());
    if (!peer->described) {
        if (peer->buffer.size() < 2)
            return;
        const int length = (static_cast<quint8>(peer->buffer[0]) << 8) | static_cast<quint8>(peer->buffer[1]);
        if (peer->buffer.size() < 2 + length)
            return;
        const QString descriptor = QString::fromUtf8(peer->buffer.mid(2, length));
        peer->buffer.remove(0, 2 + length);
        peer->described = true;
        peer->core = descriptor.endsWith(QLatin1String("coreconnection"));
        peer->admin = descriptor.endsWith(QLatin1String("<AdminConnection/>"));
        // Versions are compared as text: "1.0.9" sorts before "1.1.0" and gives 4-byte headers,
        // "1.2.0" sorts after it and gives 5-byte headers. The choice is made once for the socket,
        // from the version set at this moment.
        peer->typed = !peer->admin && mvVersion >= QLatin1String("1.1.0");
        dispatch(socket, descriptor);
        // In CloseAtOnce mode dispatch has closed the socket, so bytes that came with the
        // descriptor are not parsed. Otherwise they are read below at once, as no further
        // readyRead may announce them.
        if (!socket->isOpen())
            return;
    }
    // Whole messages are taken by offset and the rest moved to the front once: a burst of small
    // messages costs time linear in its size.
    const int taken = peer->core ? readCoreMessages(peer->buffer, 0) : readBlocks(*peer);
    peer->buffer.remove(0, taken);
}

// Handles each complete block and returns the offset of the first byte not used. A typed block 00
// 00 00 02 01 AA BB has header 5, length 2 and type 1, and moves the offset by 7. The caller
// removes the used bytes only after the loop, so offsets stay valid.
int ClassicBaseUnitEmulator::readBlocks(Peer &peer)
{
    const int header = peer.typed ? 5 : 4;
    int at = 0;
    while (peer.buffer.size() - at >= header) {
        const auto *bytes = reinterpret_cast<const quint8 *>(peer.buffer.constData()) + at;
        const quint32 length =
            (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | bytes[3];
        if (static_cast<quint32>(peer.buffer.size() - at) < header + length)
            break;
        const int type = peer.typed ? bytes[4] : 0;
        const QByteArray payload = peer.buffer.mid(at + header, static_cast<int>(length));
        at += header + static_cast<int>(length);
        // Empty blocks are consumed without reaching a handler, so they are neither recorded nor
        // counted as data.
        if (length == 0)
            continue;
        if (peer.admin)
            handleAdminBlock(payload);
        else
            handleDataBlock(type, payload);
    }
    return at;
}

void ClassicBaseUnitEmulator::dispatch(QTcpSocket *socket, const QString &descriptor)
{
    mvDescriptors.append(descriptor);
    if (descriptor.endsWith(QLatin1String("coreconnection"))) {
        mvCoreDescriptors.append(descriptor);
        mvCore = socket;
        if (mvCoreMode != CoreScripted)
            return;
        // The bare descriptor gets setPrefix first, and its status only after a matching reply. A
        // descriptor with text before the suffix gets the status straight away.
        if (descriptor == QLatin1String("coreconnection"))
            sendSetPrefix();
        else
            sendCoreStatus();
        return;
    }
    if (!descriptor.endsWith(QLatin1String("<AdminConnection/>"))) {
        mvData = socket;
        // The list of blocks runs on across connections, so this one's share is counted from here:
        // with 3 blocks already listed, the fifth makes two new ones and triggers
        // DataConnectionActive, once per connection.
        mvDataBlocksAtConnect = mvDataBlocks.size();
        mvActiveSent = false;
        return;
    }
    mvAdminConnectTimes.append(now());
    mvAdmin = socket;
    if (mvMode == CloseAtOnce) {
        socket->close();
        return;
    }
    if (mvMode != Scripted)
        return;
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself. It is copied before
    // OPENSSL_free releases it.
    unsigned char *der = nullptr;
    const int length = i2d_PUBKEY(mvKeys->own.get(), &der);
    const QByteArray publicKey(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    sendAdminMessage(QStringLiteral("<Kavro><Action command='exchangePublicKeys' publicKey='%1'/></Kavro>")
                         .arg(QString::fromLatin1(publicKey.toBase64())));
}

void ClassicBaseUnitEmulator::sendAdminBlock(const QByteArray &payload)
{
    if (mvAdmin)
        mvAdmin->write(frame(payload));
}

void ClassicBaseUnitEmulator::sendAdminMessage(const QString &xml)
{
    sendAdminBlock(xml.toUtf8());
}

// Each reply triggers the next step: the public key leads to authenticate, and the authentication
// result to requestDataConnection. Other messages are only recorded and signalled.
void ClassicBaseUnitEmulator::handleAdminBlock(const QByteArray &payload)
{
    const QString text = QString::fromUtf8(payload);
    mvAdminMessages.append(text);
    emit adminMessageReceived(text);
    QString command;
    const QDomElement result = resultOf(text, command);
    if (command == QLatin1String("exchangePublicKeys")) {
        mvServerPublicKey = result.attribute(QStringLiteral("publicKey"));
        const QByteArray der = QByteArray::fromBase64(mvServerPublicKey.toLatin1());
        const auto *cursor = reinterpret_cast<const unsigned char *>(der.constData());
        // Parsing advances the cursor, which is why it is separate from the array's own pointer. A
        // key that cannot be parsed leaves null here.
        mvKeys->server.reset(d2i_PUBKEY(nullptr, &cursor, der.size()));
        sendAdminMessage(
            QStringLiteral("<Kavro><Action command='authenticate' version='%1' requestsVideo='true' "
                           "requestsAudio='%2'/></Kavro>")
                .arg(mvVersion, mvRequestsAudio ? QStringLiteral("true") : QStringLiteral("false")));
    } else if (command == QLatin1String("authenticate")) {
        QByteArray plain;
        if (oaep(mvKeys->own.get(), false,
                 QByteArray::fromBase64(result.attribute(QStringLiteral("encryptedSessionID")).toLatin1()),
                 plain))
            mvSessionID = QString::fromUtf8(plain);
        mvEncrypted = result.attribute(QStringLiteral("dataConnectionEncrypted")) == QLatin1String("true");
        // The decrypted value is itself base64 text, so it is decoded once more, and AES-128 takes
        // the first 16 bytes. If decryption fails, the earlier key stays in place.
        if (mvEncrypted &&
            oaep(mvKeys->own.get(), false,
                 QByteArray::fromBase64(result.attribute(QStringLiteral("encryptedSymmetricKey")).toLatin1()),
                 plain))
            mvSymmetricKey = QByteArray::fromBase64(plain).left(16);
        sendAdminMessage(
            QStringLiteral("<Kavro><Action command='requestDataConnection' sessionID='R1'/></Kavro>"));
    }
}

void ClassicBaseUnitEmulator::handleDataBlock(int type, const QByteArray &payload)
{
    DataBlock block;
    block.type = type;
    block.atMs = now();
    bool ok = true;
    // A block that cannot be decrypted is still listed, with type -2 and empty content, and still
    // counts towards the active message. The signal carries the type as received.
    block.plain = mvEncrypted ? aesDecrypt(mvSymmetricKey, payload, ok) : payload;
    if (!ok)
        block.type = -2;
    mvDataBlocks.append(block);
    emit dataBlockReceived(type);
    // The server announces encoder type and metadata first; then the data connection counts as active.
    if (!mvActiveSent && mvMode == Scripted && mvDataBlocks.size() - mvDataBlocksAtConnect >= 2) {
        mvActiveSent = true;
        sendAdminMessage(QStringLiteral("<Kavro><DataConnectionActive/></Kavro>"));
    }
    // Connections without a type byte report type 0, so their blocks are not acknowledged.
    if (type == 1 && mvAcknowledging && mvMode == Scripted)
        sendAdminMessage(QStringLiteral("<Kavro><Action command='frameProcessed' frameRate='%1'/></Kavro>")
                             .arg(mvAcknowledgedFrameRate, 0, 'f', 1));
}

// Returns base64 text, or a null string before the key exchange or when encryption fails. OAEP
// with SHA-1 takes 42 bytes of the key size, so a 1024-bit key fits at most 86 bytes of UTF-8.
QString ClassicBaseUnitEmulator::encryptForServer(const QString &text) const
{
    QByteArray cipher;
    if (!mvKeys->server || !oaep(mvKeys->server.get(), true, text.toUtf8(), cipher))
        return QString();
    return QString::fromLatin1(cipher.toBase64());
}

void ClassicBaseUnitEmulator::closeDataConnection()
{
    if (mvData)
        mvData->abort();
}

void ClassicBaseUnitEmulator::closeAdminConnection()
{
    if (mvAdmin)
        mvAdmin->abort();
}

// Returns the offset after the last whole message. For 00 02 68 69 00 it handles "hi" and returns
// 4, leaving one byte of the next length to wait for more.
int ClassicBaseUnitEmulator::readCoreMessages(const QByteArray &buffer, int at)
{
    while (buffer.size() - at >= 2) {
        const int length = (static_cast<quint8>(buffer[at]) << 8) | static_cast<quint8>(buffer[at + 1]);
        if (buffer.size() - at < 2 + length)
            break;
        const QString text = QString::fromUtf8(buffer.constData() + at + 2, length);
        at += 2 + length;
        handleCoreMessage(text);
    }
    return at;
}

void ClassicBaseUnitEmulator::handleCoreMessage(const QString &text)
{
    if (text.contains(QLatin1String("<Alive/>"))) {
        ++mvCoreAlives;
        return;
    }
    // The client's status needs no answer; recognised without parsing, so that a flood of requests
    // is answered at the client's pace, not the emulator's.
    if (text.contains(QLatin1String("<Notify>")) && text.contains(QLatin1String("command=\"getStatus\""))) {
        // The match needs double quotes around getStatus; a reply written with single quotes goes
        // on to be recorded like any other message.
        ++mvStatusReplies;
        if (mvRecordingStatusReplies) {
            mvCoreMessages.append(text);
            emit coreMessageReceived(text);
        }
        return;
    }
    mvCoreMessages.append(text);
    emit coreMessageReceived(text);
    if (isPrefixReply(text)) {
        mvPrefixReplyChecked = true;
        if (mvCoreMode == CoreScripted)
            sendCoreStatus();
        return;
    }
    if (mvCoreMode != CoreScripted)
        return;
    QDomDocument document;
    document.setContent(text);
    const QDomElement action = document.documentElement().firstChildElement(QStringLiteral("Action"));
    const QString command = action.attribute(QStringLiteral("command"));
    if (command == QLatin1String("addToDisplay")) {
        if (mvRefusing) {
            // A null error leaves the attribute out, while an empty but non-null one is sent as
            // error=''.
            const QString error =
                mvRefusalError.isNull() ? QString() : QStringLiteral(" error='%1'").arg(mvRefusalError);
            sendCoreMessage(QStringLiteral("<Kavro><Notify><Action command='addToDisplay'/><Result "
                                           "executed='false'%1/></Notify></Kavro>")
                                .arg(error));
            return;
        }
        sendCoreMessage(QStringLiteral(
            "<Kavro><Notify><Action command='addToDisplay'/><Result executed='true'/></Notify></Kavro>"));
        // Set before the status is composed, so that the status following the result already says
        // onDisplay='true'.
        mvOnDisplay = true;
        sendCoreStatus();
    } else if (command == QLatin1String("removeFromDisplay")) {
        // Removal is confirmed by the new status alone, without a Result of its own.
        mvOnDisplay = false;
        sendCoreStatus();
    }
}

// The reply must hold the setPrefix Action unchanged (same attribute set) and Result executed 'true'.
bool ClassicBaseUnitEmulator::isPrefixReply(const QString &text) const
{
    // A cheap text test that spares other messages two XML parses.
    if (!text.contains(QLatin1String("setPrefix")))
        return false;
    QDomDocument reply;
    QDomDocument sent;
    if (!reply.setContent(text) || !sent.setContent(QLatin1String(cSetPrefix)))
        return false;
    const QDomElement notify = reply.documentElement().firstChildElement(QStringLiteral("Notify"));
    const QDomElement action = notify.firstChildElement(QStringLiteral("Action"));
    const QDomElement expected = sent.documentElement().firstChildElement();
    if (action.attribute(QStringLiteral("command")) != QLatin1String("setPrefix") ||
        notify.firstChildElement(QStringLiteral("Result")).attribute(QStringLiteral("executed")) !=
            QLatin1String("true"))
        return false;
    // Equal counts, with each expected attribute found at its value, mean equal sets whatever
    // their order.
    const QDomNamedNodeMap got = action.attributes();
    const QDomNamedNodeMap want = expected.attributes();
    if (got.count() != want.count())
        return false;
    for (int i = 0; i < want.count(); ++i) {
        const QDomAttr attribute = want.item(i).toAttr();
        if (!action.hasAttribute(attribute.name()) || action.attribute(attribute.name()) != attribute.value())
            return false;
    }
    return true;
}

QString ClassicBaseUnitEmulator::setPrefixMessage() const
{
    return QLatin1String(cSetPrefix);
}

void ClassicBaseUnitEmulator::sendCoreMessage(const QString &xml)
{
    if (mvCore)
        mvCore->write(coreFrame(xml));
}

void ClassicBaseUnitEmulator::sendSetPrefix()
{
    sendCoreMessage(QLatin1String(cSetPrefix));
}

void ClassicBaseUnitEmulator::sendCoreStatus()
{
    const CoreStatus &s = mvCoreStatus;
    // All values go into one arg call, which fills the markers in a single pass, so a "%1" inside
    // a name stays text. The attributes stand in single quotes, which toHtmlEscaped does not
    // escape, hence the extra replacement for the room name.
    sendCoreMessage(
        QStringLiteral("<Kavro><Notify><Action command='getStatus'/><Result baseUnitVersionNumber='%1' "
                       "versionOfClientSoftwareOnBaseUnit='%2' versionOfButtonFirmwareOnBaseUnit='%3' "
                       "supportsH264='%4' supportsGracefulReconnection='%5' lowMemoryMode='%6' "
                       "meetingRoomName='%7' onDisplay='%8'/></Notify></Kavro>")
            .arg(s.baseUnitVersionNumber.toHtmlEscaped(), s.versionOfClientSoftwareOnBaseUnit.toHtmlEscaped(),
                 s.versionOfButtonFirmwareOnBaseUnit.toHtmlEscaped(), flagText(s.supportsH264),
                 flagText(s.supportsGracefulReconnection), flagText(s.lowMemoryMode),
                 s.meetingRoomName.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&apos;")),
                 flagText(mvOnDisplay)));
}

void ClassicBaseUnitEmulator::sendGetStatus()
{
    sendCoreMessage(QStringLiteral("<Kavro><Action command='getStatus'/></Kavro>"));
}

// Starts a stream afresh, replacing one still running. A count of 0 or less sends nothing and
// emits coreStreamFinished before this call returns.
void ClassicBaseUnitEmulator::streamCoreMessages(const QString &xml, int perSecond, int count)
{
    mvStreamFrame = coreFrame(xml);
    mvStreamPerSecond = qMax(1, perSecond);
    mvStreamCount = qMax(0, count);
    mvStreamSent = 0;
    mvStreamStartMs = now();
    mvStreamEndMs = -1;
    // Started before the first tick, so that a stream completed in that tick can stop the timer
    // again.
    mvStreamTimer->start();
    onStreamTick();
}

// Sends what is due by now, so that a late timer does not lower the rate.
void ClassicBaseUnitEmulator::onStreamTick()
{
    // The extra 1 sends the first message at time 0. At 400 per second, 5 ms later 5 * 400 / 1000
    // + 1 = 3 are due, so two more go out. While mvCore is unset the due number keeps growing, and
    // the backlog then leaves in one batch.
    const qint64 due = qMin<qint64>(mvStreamCount, (now() - mvStreamStartMs) * mvStreamPerSecond / 1000 + 1);
    if (due > mvStreamSent && mvCore) {
        const int n = int(due) - mvStreamSent;
        QByteArray batch;
        batch.reserve(n * mvStreamFrame.size());
        for (int i = 0; i < n; ++i)
            batch += mvStreamFrame;
        mvCore->write(batch);
        mvStreamSent += n;
    }
    if (mvStreamSent < mvStreamCount)
        return;
    mvStreamTimer->stop();
    mvStreamEndMs = now();
    emit coreStreamFinished();
}

void ClassicBaseUnitEmulator::sendProjectorStatus(const QString &status)
{
    sendCoreMessage(QStringLiteral("<Kavro><Notify><Action command='getProjectorStatus'/><Result "
                                   "status='%1'/></Notify></Kavro>")
                        .arg(status.toHtmlEscaped()));
}

void ClassicBaseUnitEmulator::dropCoreConnection()
{
    if (mvCore)
        mvCore->abort();
}

// Runs once a second. Admin gets an empty block on each tick in the Scripted and EmptyOnly modes,
// and Alive messages go out on even ticks, so every two seconds.
void ClassicBaseUnitEmulator::onTick()
{
    ++mvTicks;
    if (mvCore && mvSendingCoreAlives && mvTicks % 2 == 0)
        sendCoreMessage(QStringLiteral("<Kavro><Alive/></Kavro>"));
    if (mvAdmin && (mvMode == Scripted || mvMode == EmptyOnly)) {
        sendAdminBlock(QByteArray());
        if (mvMode == Scripted && mvTicks % 2 == 0)
            sendAdminMessage(QStringLiteral("<Kavro><Alive/></Kavro>"));
    }
    // The empty block follows the same version rule as reading: five zero bytes with a type byte,
    // four without.
    if (mvData)
        mvData->write(frame(QByteArray(), mvVersion >= QLatin1String("1.1.0") ? 0 : -1));
}
