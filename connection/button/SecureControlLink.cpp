#include "SecureControlLink.h"

#include "ICLoggerModel.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const int kSect283k1 = 9;
const int kShutdownBufferSize = 128;

void logAndPrint(int type, const char *text)
{
    gfLog(type, QString::fromLatin1(text));
    std::fputs(text, stdout);
    if (text[0] && text[std::strlen(text) - 1] != '\n')
        std::fputc('\n', stdout);
}

} // namespace

void gfSecureChannelLogCallback(int level, const char *format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    const QString line = QString::asprintf("RES: l=%d, %s\n", level, message);
    switch (level) {
    case 3:
        gfLog(gLogError, line);
        break;
    case 4:
        gfLog(gLogWarn, line);
        break;
    case 6:
        gfLog(gLogInfo, line);
        break;
    default:
        gfLog(gLogDebug, line);
        break;
    }
}

SecureControlLink::SecureControlLink(const QString &rootCertificatePath,
                                     const QString &privateCertificatePath, Hooks hooks)
    : mvChannel(rootCertificatePath.toUtf8().constData(), privateCertificatePath.toUtf8().constData()),
      mvHooks(std::move(hooks))
{
    mvChannel.SetLogCallback(&gfSecureChannelLogCallback);
}

bool SecureControlLink::mpIsEstablished() const
{
    std::lock_guard<std::recursive_mutex> lock(mvLock);
    return mvChannel.IsEstablished();
}

int SecureControlLink::mpBufferedBytes() const
{
    std::lock_guard<std::recursive_mutex> lock(mvLock);
    return mvEncryptedBuffer.size();
}

bool SecureControlLink::mfWriteWhole(const unsigned char *data, int length)
{
    const char *at = reinterpret_cast<const char *>(data);
    qint64 left = length;
    while (left > 0) {
        const qint64 written = mvHooks.writeRaw ? mvHooks.writeRaw(at, left) : 0;
        if (written <= 0) {
            gfLog(gLogError,
                  QStringLiteral("SecureControlLink: the control channel took no more bytes, %1 of a frame "
                                 "left unsent")
                      .arg(left));
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

// ---- receiving

void SecureControlLink::mpTakeReceived(const QByteArray &bytes)
{
    std::lock_guard<std::recursive_mutex> lock(mvLock);
    mvEncryptedBuffer.append(bytes);
    const int handled = mfProcessRequestsAuthenticated(
        reinterpret_cast<const unsigned char *>(mvEncryptedBuffer.constData()), mvEncryptedBuffer.size());
    if (handled >= mvEncryptedBuffer.size())
        mvEncryptedBuffer.clear();
    else
        mvEncryptedBuffer.remove(0, handled);
}

int SecureControlLink::mfProcessRequestsAuthenticated(const unsigned char *bytes, int length)
{
    std::lock_guard<std::recursive_mutex> lock(mvLock);
    if (length > kReceiveLimit) {
        gfLog(gLogError, QStringLiteral("Encrypted message buffer exceeds limit, FLUSHING!\n"));
        return kDropAll;
    }
    int position = 0;
    bool stop = false;
    while (position < length && !stop) {
        int size = 0;
        const int type = secureCommunicationCtrl::ClassifyMessage(bytes + position, length - position, &size);
        const unsigned char *frame = bytes + position;
        switch (type) {
        case MT_AUTH_REQ:
            gfLog(gLogDebug, QStringLiteral("MT_AUTH_REQ, nMessageSize = %1").arg(size));
            gfLog(gLogError, QStringLiteral("Unexpected Authentication Request!\n"));
            gfLog(gLogError, QStringLiteral("Could not handle this message!, nMessageSize = %1").arg(size));
            stop = true;
            break;
        case MT_AUTH_RES:
            mfHandleResponse(frame, size);
            break;
        case MT_SHUTDOWN:
            mfHandleShutdown(frame, size);
            break;
        case MT_PAYLOAD:
            mfHandlePayload(frame, size);
            break;
        case MT_ERROR:
            mfHandleError(frame, size);
            break;
        case MT_INSUFFICIENT_BYTES:
            gfLog(gLogDebug, QStringLiteral("MT_INSUFFICIENT_BYTES, nMessageSize = %1").arg(size));
            stop = true;
            size = 0;
            break;
        default:
            // Nothing tells where the next frame would start: drop what is buffered.
            gfLog(gLogError,
                  QStringLiteral("Could not handle this message!, nMessageSize = %1").arg(length - position));
            position = length;
            stop = true;
            size = 0;
            break;
        }
        position += size;
    }
    gfLog(gLogDebug,
          QStringLiteral("mfProcessRequestsAuthenticated, handled %1 of %2 bytes given for processing")
              .arg(position)
              .arg(length));
    return position;
}

void SecureControlLink::mfAnswerError(const char *text, const char *failureLog)
{
    unsigned char frame[kFrameBufferSize];
    int size = 0;
    if (mvChannel.CreateErrorMessage(frame, sizeof frame, &size, text))
        mfWriteWhole(frame, size);
    else
        gfLog(gLogError, QString::fromLatin1(failureLog));
}

void SecureControlLink::mfHandleResponse(const unsigned char *frame, int size)
{
    gfLog(gLogInfo, QStringLiteral("MT_AUTH_RES received!\n"));
    if (mvChannel.ProcessAuthenticationResponse(frame, size)) {
        logAndPrint(2, "USB Peer Authenticated!\n");
        if (mvHooks.authenticated)
            mvHooks.authenticated();
        return;
    }
    mfAnswerError("Authentication Failed!", "Failed to create authentication ERROR response!\n");
    if (mvHooks.authenticationFailed)
        mvHooks.authenticationFailed();
}

void SecureControlLink::mfHandleShutdown(const unsigned char *frame, int size)
{
    gfLog(gLogInfo, QStringLiteral("MT_SHUTDOWN received!\n"));
    if (mvChannel.ProcessShutdown(frame, size))
        logAndPrint(2, "USB Peer Shutdown!\n");
    else
        mfAnswerError("Shutdown not authorized!", "Failed to create shutdown ERROR response!\n");
}

void SecureControlLink::mfHandlePayload(const unsigned char *frame, int size)
{
    gfLog(gLogDebug, QStringLiteral("MT_PAYLOAD received!\n"));
    unsigned char plain[kFrameBufferSize];
    int plainLength = 0;
    if (mvChannel.IsEstablished() &&
        mvChannel.DecryptMessage(frame, size, plain, sizeof plain, &plainLength)) {
        if (mvHooks.deliverPlain)
            mvHooks.deliverPlain(QByteArray(reinterpret_cast<const char *>(plain), plainLength));
        return;
    }
    gfLog(gLogError,
          QStringLiteral("[TVKUSBDongleConnection::mfProcessRequestsAuthenticated] - line: %1 - not "
                         "decrypting message.\n")
              .arg(__LINE__));
    mfAnswerError("Could not verify or decrypt message!", "Failed to create payload ERROR response!\n");
}

void SecureControlLink::mfHandleError(const unsigned char *frame, int size)
{
    gfLog(gLogInfo, QStringLiteral("MT_ERROR received!\n"));
    char text[kFrameBufferSize];
    if (mvChannel.ReadErrorMessage(frame, size, text, kFrameBufferSize))
        gfLog(gLogError, QStringLiteral("secure Usb communication, peer reported error: %1")
                             .arg(QString::fromLatin1(text)));
}

// ---- sending

qint64 SecureControlLink::mpWriteControl(const char *data, qint64 length)
{
    std::lock_guard<std::recursive_mutex> lock(mvLock);
    if (!mvChannel.IsEstablished()) {
        gfLog(gLogWarn,
              QStringLiteral("SecureControlLink: no secure session, %1 control bytes not sent").arg(length));
        return 0;
    }
    const int piece = kFrameBufferSize - mvChannel.GetFrameOverhead();
    qint64 taken = 0;
    unsigned char frame[kFrameBufferSize];
    while (taken < length) {
        const int n = int(qMin<qint64>(piece, length - taken));
        int size = 0;
        if (!mvChannel.EncryptMessage(frame, sizeof frame, &size,
                                      reinterpret_cast<const unsigned char *>(data + taken), n))
            return 0;
        if (!mfWriteWhole(frame, size))
            return taken;
        taken += n;
    }
    return taken;
}

bool SecureControlLink::mpAuthStart()
{
    logAndPrint(2, "############ mpAuthStart starting ############");
    std::lock_guard<std::recursive_mutex> lock(mvLock);
    unsigned char frame[kFrameBufferSize];
    int size = 0;
    if (!mvChannel.StartAuthentication(frame, sizeof frame, &size, kSect283k1) || !mfWriteWhole(frame, size))
        return false;
    logAndPrint(2, "############ mpAuthStart sent ############");
    return true;
}

bool SecureControlLink::mpAuthShutdown()
{
    logAndPrint(2, "############ mpAuthShutdown starting ############");
    std::lock_guard<std::recursive_mutex> lock(mvLock);
    if (!mvChannel.IsEstablished())
        return false;
    unsigned char frame[kShutdownBufferSize];
    int size = 0;
    if (!mvChannel.CreateShutdownMessage(frame, sizeof frame, &size) || !mfWriteWhole(frame, size))
        return false;
    logAndPrint(2, "############ mpAuthShutdown sent ############");
    return true;
}
