#pragma once

#include "secureCommunicationCtrl.h"

#include <QByteArray>
#include <QString>
#include <mutex>

#include <functional>

// The secure half of the Button control connection: runs the secure channel's frames over the control
// channel's raw bytes. The control connection feeds it what arrives and routes its own writes through
// it; it hands back decrypted control bytes and the outcome of the authentication.
//
// Until a session is established nothing but the channel's own frames leaves (the authentication
// request, the signed shutdown, and error frames with fixed texts): control messages are refused, so
// a Button that has not authenticated, or has left the session, never sees one in clear.
//
// Thread-safe: receiving runs in the connection's thread, writes come from others. One recursive
// lock keeps frames in counter order and lets a handler of delivered bytes write back.
class SecureControlLink
{
public:
    struct Hooks
    {
        // Writes raw bytes to the control channel: the number accepted, 0 when none.
        std::function<qint64(const char *data, qint64 length)> writeRaw;
        // Decrypted control bytes, in order.
        std::function<void(const QByteArray &plain)> deliverPlain;
        std::function<void()> authenticated;
        std::function<void()> authenticationFailed;
    };

    static const int kFrameBufferSize = 4096;
    static const int kReceiveLimit = 8192;
    // Everything buffered is to be dropped.
    static const int kDropAll = 65535;

    SecureControlLink(const QString &rootCertificatePath, const QString &privateCertificatePath, Hooks hooks);

    // Buffers received raw bytes and handles every whole frame.
    void mpTakeReceived(const QByteArray &bytes);
    // Handles the frames at the front of the bytes: the number of bytes used, kDropAll when the
    // buffer is to be dropped whole.
    int mfProcessRequestsAuthenticated(const unsigned char *bytes, int length);
    // Encrypts control bytes into payload frames of at most kFrameBufferSize bytes, each written
    // whole before the next: the number of plain bytes taken; 0 outside a session or when a piece
    // cannot be encrypted or written.
    qint64 mpWriteControl(const char *data, qint64 length);

    // Sends the authentication request (curve 9, sect283k1). False when it could not be built or written.
    bool mpAuthStart();
    // Sends the signed shutdown when a session is established.
    bool mpAuthShutdown();
    bool mpIsEstablished() const;
    int mpBufferedBytes() const;

    // The channel itself, for tests; callers outside the connection's thread take no part in it.
    secureCommunicationCtrl &mpChannel() { return mvChannel; }

private:
    bool mfWriteWhole(const unsigned char *data, int length);
    void mfAnswerError(const char *text, const char *failureLog);
    void mfHandleResponse(const unsigned char *frame, int size);
    void mfHandleShutdown(const unsigned char *frame, int size);
    void mfHandlePayload(const unsigned char *frame, int size);
    void mfHandleError(const unsigned char *frame, int size);

    mutable std::recursive_mutex mvLock;
    secureCommunicationCtrl mvChannel;
    Hooks mvHooks;
    QByteArray mvEncryptedBuffer;
};

// The secure channel's log callback: "RES: l=<level>, <message>", levels 3 error, 4 warning, 6 info,
// others debug.
void gfSecureChannelLogCallback(int level, const char *format, ...);
