#pragma once

#include "ByteQueue.h"
#include "TVKAbstractConnectionChannel.h"

#include <QByteArray>
#include <QStringList>
#include <QTimer>

#include <memory>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

// The unified protocol's byte channel with a TLS 1.2 client in between: the engine reads and writes
// plaintext, the connection carries TLS records. TLS runs on memory buffers; processBios moves bytes
// between them and the connection. The server certificate must chain to one of the given CA files
// within depth 4; no host name is compared, because in Button mode the address is a placeholder.
// The listener hears of the end of the channel once. One thread, like the plain adapter.
class TVKAbstractConnectionTLSChannel : public TVKAbstractConnectionChannel
{
    Q_OBJECT
public:
    TVKAbstractConnectionTLSChannel(TVKAbstractConnection *connection, bool isClient);
    ~TVKAbstractConnectionTLSChannel() override;

    // Both take effect when TLS is initialised, before the first handshake.
    void setCaCertificates(const QStringList &files) { mvCaFiles = files; }
    void setCipherList(const QStringList &ciphers) { mvCiphers = ciphers; }

    // 0 before the handshake is done; afterwards takes all bytes and encrypts them on the next
    // event-loop pass.
    int writeData(const char *data, int length) override;
    int bytesAvailable() override;
    int readData(char *buffer, int length) override;

protected slots:
    void onReadyRead() override;
    void onConnected() override;
    void onError(QString error) override;
    void onDisconnected() override;
    void processBios();
    void onConnectionFailedTimeout();

private:
    struct SslDeleter
    {
        void operator()(SSL *ssl) const;
    };
    struct SslCtxDeleter
    {
        void operator()(SSL_CTX *ctx) const;
    };

    bool initSsl();
    bool startHandshake();
    void handleError(const QString &reason);
    bool mfEncryptPending(bool &progress);
    bool mfSendEncrypted(bool &progress);
    bool mfReceiveEncrypted(bool &progress);
    bool mfDecrypt(bool &progress);
    void mfReportTlsFailure(int sslError);
    void mfScheduleProcessBios();

    QTimer mvHandshakeTimer;
    bool mvSslInitialised = false;
    bool mvHandshakeDone = false;
    bool mvEndReported = false;
    std::unique_ptr<SSL_CTX, SslCtxDeleter> mvContext;
    std::unique_ptr<SSL, SslDeleter> mvSsl;
    BIO *mvReadBio = nullptr;  // owned by mvSsl
    BIO *mvWriteBio = nullptr; // owned by mvSsl
    int mvVerifyDepth = 4;
    QStringList mvCiphers;
    QStringList mvCaFiles;
    int mvProtocolSelector = 2;
    ByteQueue mvPlainOut;
    ByteQueue mvPlainIn;
    quint64 mvIn = 0;
    quint64 mvOut = 0;
};
