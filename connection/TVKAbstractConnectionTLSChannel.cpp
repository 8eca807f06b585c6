/*
 * Runs a TLS client between the protocol engine and the connection, using two memory buffers in
 * place of a socket. Plaintext from writeData waits in mvPlainOut until processBios encrypts it
 * and passes the records on; arriving records take the opposite way into mvPlainIn, from which
 * readData serves the engine. The handshake starts when the connection is up and is resumed by
 * processBios as bytes arrive. Listener calls may delete the channel, so code that continues after
 * one checks a QPointer first.
 */
#include "TVKAbstractConnectionTLSChannel.h"

#include "ICLoggerModel.h"
#include "TVKAbstractConnection.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Limit for the whole handshake, counted from the moment the underlying connection is up.
constexpr int cHandshakeTimeoutMs = 5000;
constexpr int cPlainPieceBytes = 4096;

// Every selector other than 0 and 1 gives TLS 1.2, including the 2 that mvProtocolSelector starts
// with.
int protocolVersion(int selector)
{
    switch (selector) {
    case 0:
        return TLS1_VERSION;
    case 1:
        return TLS1_1_VERSION;
    default:
        return TLS1_2_VERSION;
    }
}

// The text of the oldest queued library error; the queue is cleared so later calls start clean.
QString takeLibraryErrorText()
{
    // Zero-filled, so an empty error queue yields an empty string.
    char text[256] = {};
    const unsigned long code = ERR_get_error();
    if (code != 0)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return QString::fromLatin1(text);
}

} // namespace

// The header knows SSL just as an incomplete type, so the call to SSL_free sits here, where the
// OpenSSL headers are included.
void TVKAbstractConnectionTLSChannel::SslDeleter::operator()(SSL *ssl) const
{
    SSL_free(ssl);
}

void TVKAbstractConnectionTLSChannel::SslCtxDeleter::operator()(SSL_CTX *ctx) const
{
    SSL_CTX_free(ctx);
}

TVKAbstractConnectionTLSChannel::TVKAbstractConnectionTLSChannel(TVKAbstractConnection *connection,
                                                                 bool isClient)
    : TVKAbstractConnectionChannel(connection, isClient)
{
    mvHandshakeTimer.setSingleShot(true);
    mvHandshakeTimer.setTimerType(Qt::PreciseTimer);
    mvHandshakeTimer.setInterval(cHandshakeTimeoutMs);
    connect(&mvHandshakeTimer, &QTimer::timeout, this,
            &TVKAbstractConnectionTLSChannel::onConnectionFailedTimeout);
}

TVKAbstractConnectionTLSChannel::~TVKAbstractConnectionTLSChannel()
{
    gfLog(gLogDebug,
          QStringLiteral("[TVKAbstractConnectionTLSChannel::~TVKAbstractConnectionTLSChannel] In %1 Out %2")
              .arg(mvIn)
              .arg(mvOut));
    if (mvSsl) {
        // The close-notify record lands in the write buffer and is not sent.
        if (mvHandshakeDone)
            SSL_shutdown(mvSsl.get());
        // The error queue belongs to the thread, not to this connection. Entries left behind here
        // could be taken by a later SSL_get_error for the failure of another channel.
        ERR_clear_error();
    }
    // This also frees both memory buffers, which belong to the SSL object since SSL_set_bio. They
    // must not be freed separately.
    mvSsl.reset();
    mvContext.reset();
}

int TVKAbstractConnectionTLSChannel::writeData(const char *data, int length)
{
    if (!mvHandshakeDone) {
        gfLog(gLogError,
              QStringLiteral(
                  "[TVKAbstractConnectionTLSChannel::writeData] Trying to write to connection before "
                  "handshake is finished."));
        return 0;
    }
    if (length <= 0)
        return 0;
    // The record holds plaintext, taken when the bytes are accepted and not when they are sent.
    // The full length is accepted, so record and return value agree.
    mfRecordSent(data, length);
    mvPlainOut.append(data, length);
    // Queued rather than called directly, because the engine may write from inside readyReadEvent,
    // which already runs within processBios. A direct call would re-enter that loop.
    mfScheduleProcessBios();
    return length;
}

int TVKAbstractConnectionTLSChannel::bytesAvailable()
{
    return mvPlainIn.size();
}

int TVKAbstractConnectionTLSChannel::readData(char *buffer, int length)
{
    const int n = mvPlainIn.read(buffer, length);
    if (n == 0)
        return 0;
    // Bytes are recorded as the engine reads them, so those still waiting in mvPlainIn are not yet
    // part of the record.
    mfRecordReceived(buffer, n);
    return n;
}

void TVKAbstractConnectionTLSChannel::onConnected()
{
    // Started before the first handshake attempt, because that attempt may already fail and stop
    // the timer through handleError.
    mvHandshakeTimer.start();
    QPointer<TVKAbstractConnectionTLSChannel> self(this);
    startHandshake();
    // startHandshake can reach the listener, which may delete this channel. If it still exists,
    // processBios sends the first handshake message, which so far sits in the write buffer.
    if (self)
        processBios();
}

void TVKAbstractConnectionTLSChannel::onReadyRead()
{
    processBios();
}

void TVKAbstractConnectionTLSChannel::onError(QString error)
{
    handleError(QStringLiteral("Error on TLS socket: %1").arg(error));
}

void TVKAbstractConnectionTLSChannel::onDisconnected()
{
    gfLog(gLogDebug, QStringLiteral("TVKAbstractConnectionTLSChannel::onDisconnected"));
    // An error is often followed by a close. The flag shared with handleError lets the first of
    // them through and silences the second.
    if (mvEndReported) {
        gfLog(gLogDebug,
              QStringLiteral("[TVKAbstractConnectionTLSChannel::onDisconnected] End already reported."));
        return;
    }
    mvEndReported = true;
    mvHandshakeTimer.stop();
    if (mListener)
        mListener->disconnectedEvent("Socket disconnected");
}

void TVKAbstractConnectionTLSChannel::onConnectionFailedTimeout()
{
    gfLog(gLogDebug, QStringLiteral("[TVKAbstractConnectionTLSChannel::onConnectionFailedTimeout]"));
    // A timeout takes the path of a closed socket, so the listener gets the same event and the
    // same text. The connection itself is not closed here.
    onDisconnected();
}

void TVKAbstractConnectionTLSChannel::handleError(const QString &reason)
{
    gfLog(gLogDebug, QStringLiteral("[TVKAbstractConnectionTLSChannel::handleError] reason: %1").arg(reason));
    mvHandshakeTimer.stop();
    if (mvEndReported)
        return;
    // Set before the listener is called, since that call can come back into this channel or delete
    // it. No member is touched afterwards.
    mvEndReported = true;
    if (mListener)
        mListener->disconnectedEvent(reason.toStdString());
}

bool TVKAbstractConnectionTLSChannel::initSsl()
{
    // Set before anything can fail, so setup is attempted once. startHandshake recognises a failed
    // setup by mvSsl being null.
    mvSslInitialised = true;
    const SSL_METHOD *method = TLS_client_method();
    if (!method) {
        gfLog(gLogError,
              QStringLiteral(
                  "[TVKAbstractConnectionTLSChannel::initSsl] Failed to create a new client method"));
        ERR_print_errors_fp(stderr);
        return false;
    }
    mvContext.reset(SSL_CTX_new(method));
    if (!mvContext) {
        gfLog(gLogError,
              QStringLiteral("[TVKAbstractConnectionTLSChannel::initSsl] Failed to create a new context"));
        ERR_print_errors_fp(stderr);
        return false;
    }
    // Only the selected version is offered.
    const int version = protocolVersion(mvProtocolSelector);
    SSL_CTX_set_min_proto_version(mvContext.get(), version);
    SSL_CTX_set_max_proto_version(mvContext.get(), version);

    // An empty list keeps the library's default ciphers. A list that is refused is logged and
    // setup goes on.
    if (!mvCiphers.isEmpty() &&
        SSL_CTX_set_cipher_list(mvContext.get(), mvCiphers.join(QLatin1Char(':')).toLatin1().constData()) !=
            1)
        gfLog(gLogWarn,
              QStringLiteral("[TVKAbstractConnectionTLSChannel::initSsl] No usable cipher in <<%1>>: %2")
                  .arg(mvCiphers.join(QLatin1Char(':')), takeLibraryErrorText()));

    // For a client, SSL_VERIFY_PEER is what makes the handshake fail on a chain that does not
    // verify; the second flag matters to servers.
    SSL_CTX_set_verify(mvContext.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    SSL_CTX_set_verify_depth(mvContext.get(), mvVerifyDepth);
    // A file that cannot be loaded is skipped and the others still count. No other trust source is
    // added here, so if none loads, no server certificate verifies and the handshake fails.
    for (const QString &file : qAsConst(mvCaFiles)) {
        if (SSL_CTX_load_verify_file(mvContext.get(), QFile::encodeName(file).constData()) != 1)
            gfLog(gLogWarn,
                  QStringLiteral("[TVKAbstractConnectionTLSChannel::initSsl] Could not load CA certificate "
                                 "<<%1>>: %2")
                      .arg(file, takeLibraryErrorText()));
    }

    mvSsl.reset(SSL_new(mvContext.get()));
    if (!mvSsl) {
        gfLog(gLogError,
              QStringLiteral(
                  "[TVKAbstractConnectionTLSChannel::initSsl] Failed to create a connection object"));
        ERR_print_errors_fp(stderr);
        return false;
    }
    SSL_clear(mvSsl.get());
    // An empty memory buffer asks for a retry instead of signalling the end of the stream.
    // SSL_get_error then gives SSL_ERROR_WANT_READ, on which the code below waits for more bytes.
    mvReadBio = BIO_new(BIO_s_mem());
    mvWriteBio = BIO_new(BIO_s_mem());
    if (!mvReadBio || !mvWriteBio) {
        // Neither buffer belongs to the SSL object yet, so both are released by hand. One of them
        // may be null, which BIO_free accepts.
        BIO_free(mvReadBio);
        BIO_free(mvWriteBio);
        mvReadBio = mvWriteBio = nullptr;
        mvSsl.reset();
        gfLog(
            gLogError,
            QStringLiteral("[TVKAbstractConnectionTLSChannel::initSsl] Failed to create the memory buffers"));
        return false;
    }
    // From here the SSL object owns both buffers; the two members remain as plain pointers for
    // processBios.
    SSL_set_bio(mvSsl.get(), mvReadBio, mvWriteBio);
    SSL_set_connect_state(mvSsl.get());
    return true;
}

// Called repeatedly until the handshake ends, as SSL_connect resumes where it stopped. True comes
// just from the call that completes it. False means either that more bytes are needed or that it
// failed; in the second case mvEndReported is set.
bool TVKAbstractConnectionTLSChannel::startHandshake()
{
    gfLog(gLogInfo, QStringLiteral("[TVKAbstractConnectionTLSChannel::startHandshake]"));
    if (!mvSslInitialised)
        initSsl();
    if (!mvSsl) {
        handleError(QStringLiteral("TLS could not be initialised."));
        return false;
    }
    gfLog(gLogDebug, QStringLiteral("[TVKAbstractConnectionTLSChannel::startHandshake] Calling SSL_connect"));
    const int result = SSL_connect(mvSsl.get());
    if (result == 1) {
        X509 *peer = SSL_get1_peer_certificate(mvSsl.get());
        if (!peer) {
            gfLog(gLogError,
                  QStringLiteral("[TVKAbstractConnectionTLSChannel::startHandshake] Peer did not send any "
                                 "certificate."));
            handleError(QStringLiteral("Server did not send any certificate."));
            return false;
        }
        // SSL_get1_peer_certificate returned a counted reference, and its presence was all that
        // mattered.
        X509_free(peer);
        if (SSL_get_verify_result(mvSsl.get()) != X509_V_OK) {
            gfLog(gLogError,
                  QStringLiteral("[TVKAbstractConnectionTLSChannel::startHandshake] Could not validate the "
                                 "certificate."));
            handleError(QStringLiteral("Could not validate the certificate."));
            return false;
        }
        // Set before connectedEvent, because the listener may write from inside that event and
        // writeData refuses bytes until the flag is true.
        mvHandshakeDone = true;
        mvHandshakeTimer.stop();
        gfLog(gLogDebug,
              QStringLiteral("[TVKAbstractConnectionTLSChannel::startHandshake] Connection is encrypted."));
        if (mListener)
            mListener->connectedEvent();
        return true;
    }
    const int error = SSL_get_error(mvSsl.get(), result);
    // Not a failure: processBios sends what is in the write buffer and calls again when the
    // server's answer has come in.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        gfLog(
            gLogDebug,
            QStringLiteral("[TVKAbstractConnectionTLSChannel::startHandshake] OpenSSL wants to read/write."));
        return false;
    }
    gfLog(gLogError,
          QStringLiteral(
              "[TVKAbstractConnectionTLSChannel::startHandshake] Could not create secure connection. "
              "Error: %1:%2")
              .arg(error)
              .arg(takeLibraryErrorText()));
    handleError(QStringLiteral("SSL handshake failed. Error code %1.").arg(error));
    return false;
}

void TVKAbstractConnectionTLSChannel::mfScheduleProcessBios()
{
    QMetaObject::invokeMethod(this, &TVKAbstractConnectionTLSChannel::processBios, Qt::QueuedConnection);
}

// A failure after the handshake ends the channel for the listener, like a failed handshake does.
void TVKAbstractConnectionTLSChannel::mfReportTlsFailure(int sslError)
{
    gfLog(gLogError, QStringLiteral("[TVKAbstractConnectionTLSChannel::processBios] TLS failed. Error: %1:%2")
                         .arg(sslError)
                         .arg(takeLibraryErrorText()));
    handleError(QStringLiteral("TLS connection failed. Error code %1.").arg(sslError));
}

// Hands pending plaintext to TLS. False stops processBios.
bool TVKAbstractConnectionTLSChannel::mfEncryptPending(bool &progress)
{
    while (!mvPlainOut.isEmpty()) {
        const int taken = SSL_write(mvSsl.get(), mvPlainOut.constData(), mvPlainOut.size());
        if (taken > 0) {
            // When all was taken, progress stays as it is, because mfSendEncrypted runs next and
            // sets it on finding the new records. If 3000 of 5000 bytes were taken, 2000 stay
            // queued and progress asks for another round.
            const bool all = taken == mvPlainOut.size();
            mvPlainOut.skip(taken);
            if (all)
                continue;
            progress = true;
            return true;
        }
        const int error = SSL_get_error(mvSsl.get(), taken);
        // The plaintext stays queued. Returning true lets the same round go on to
        // mfReceiveEncrypted, which may bring the bytes TLS is waiting for.
        if (error == SSL_ERROR_WANT_READ)
            return true;
        if (error == SSL_ERROR_WANT_WRITE) {
            progress = true;
            return true;
        }
        mfReportTlsFailure(error);
        return false;
    }
    return true;
}

// Passes what TLS wants to send to the connection. False stops processBios.
bool TVKAbstractConnectionTLSChannel::mfSendEncrypted(bool &progress)
{
    size_t pending;
    while ((pending = BIO_ctrl_pending(mvWriteBio)) > 0) {
        QByteArray bytes(static_cast<int>(std::min<size_t>(pending, std::numeric_limits<int>::max())),
                         Qt::Uninitialized);
        const int n = BIO_read(mvWriteBio, bytes.data(), bytes.size());
        if (n <= 0)
            return true;
        const qint64 written = mvConnection->mpWriteData(bytes.constData(), n);
        if (written < 0) {
            gfLog(gLogError,
                  QStringLiteral(
                      "[TVKAbstractConnectionTLSChannel::processBios] Could not write %1 bytes to the "
                      "connection.")
                      .arg(n));
            handleError(QStringLiteral("TLS connection failed. Could not write to the connection."));
            return false;
        }
        mvOut += static_cast<quint64>(written);
        progress = true;
    }
    return true;
}

// Moves arrived TLS bytes into the read buffer. False stops processBios.
bool TVKAbstractConnectionTLSChannel::mfReceiveEncrypted(bool &progress)
{
    qint64 available;
    while ((available = mvConnection->mpBytesAvailable()) > 0) {
        QByteArray bytes(static_cast<int>(std::min<qint64>(available, std::numeric_limits<int>::max())),
                         Qt::Uninitialized);
        // Bytes are peeked first and removed after the read buffer has taken them. If 1000 are
        // peeked and 600 taken, the mpRead below drops 600 and the other 400 are peeked again in
        // the next turn.
        const qint64 peeked = mvConnection->mpPeek(bytes.data(), bytes.size());
        if (peeked <= 0)
            return false;
        const int taken = BIO_write(mvReadBio, bytes.constData(), static_cast<int>(peeked));
        if (taken <= 0)
            return false;
        mvIn += static_cast<quint64>(taken);
        mvConnection->mpRead(bytes.data(), taken);
        progress = true;
    }
    return true;
}

// Takes plaintext out of TLS in 4096-byte pieces, one readyReadEvent per piece. False stops processBios,
// also when the listener went away with this channel.
bool TVKAbstractConnectionTLSChannel::mfDecrypt(bool &progress)
{
    QPointer<TVKAbstractConnectionTLSChannel> self(this);
    for (;;) {
        char piece[cPlainPieceBytes] = {};
        const int n = SSL_read(mvSsl.get(), piece, sizeof piece);
        if (n > 0) {
            // Queued before the event, so a readData call from inside readyReadEvent finds the
            // bytes. A decrypted record of 5000 bytes arrives as 4096 and then 904, with two
            // events.
            mvPlainIn.append(piece, n);
            progress = true;
            if (mListener) {
                mListener->readyReadEvent();
                if (!self || !mvSsl)
                    return false;
            }
            continue;
        }
        const int error = SSL_get_error(mvSsl.get(), n);
        // SSL_ERROR_ZERO_RETURN is the peer's orderly TLS close and ends the channel like the two
        // real errors. Other results, such as SSL_ERROR_WANT_READ, mean that nothing more can be
        // decrypted for now.
        if (error == SSL_ERROR_SSL || error == SSL_ERROR_SYSCALL || error == SSL_ERROR_ZERO_RETURN) {
            mfReportTlsFailure(error);
            return false;
        }
        return true;
    }
}

// Repeats encrypt, send, receive, handshake and decrypt until a round moves nothing. The
// repetition is needed because one step feeds another: received bytes can make the handshake
// produce an answer, which the next round must send.
void TVKAbstractConnectionTLSChannel::processBios()
{
    QPointer<TVKAbstractConnectionTLSChannel> self(this);
    bool progress = true;
    while (progress) {
        // Checked again in every round, since the steps can lead to a disconnect. mvSsl is null if
        // bytes arrive before TLS has been set up.
        if (!mvConnection->mpIsConnected() || !mvSsl)
            return;
        progress = false;
        if (mvHandshakeDone && !mfEncryptPending(progress))
            return;
        if (!mfSendEncrypted(progress) || !mfReceiveEncrypted(progress))
            return;
        // After a failed handshake the channel is dead; only the alert still goes out.
        if (!mvHandshakeDone && !mvEndReported) {
            // Completing the handshake earns another round, which sends what it left in the write
            // buffer and encrypts what the listener wrote during connectedEvent.
            if (startHandshake())
                progress = true;
            if (!self)
                return;
            if (!mvHandshakeDone && !mvConnection->mpIsConnected())
                return;
        }
        // False can mean that the channel has been deleted, so the return must not touch any
        // member.
        if (mvHandshakeDone && !mvEndReported && !mfDecrypt(progress))
            return;
    }
}
