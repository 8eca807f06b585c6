#pragma once

#include <QByteArray>

// A byte device whose every operation is that of a Qt socket: Base is TVKIODevice or one of its
// subclasses, Socket a QAbstractSocket or QLocalSocket (both have flush). The socket is the derived
// class's and must outlive every call.
template <typename Base, typename Socket> class TVKQIODeviceForwarder : public Base
{
public:
    using Base::Base;

    qint64 mpWriteData(const char *data, qint64 length) override { return mfSocket()->write(data, length); }
    qint64 mpWriteData(const QByteArray &data) override { return mfSocket()->write(data); }
    qint64 mpBytesAvailable() override { return mfSocket()->bytesAvailable(); }
    // The socket takes every byte at once.
    qint64 mpBytesToWrite() override { return 0; }
    QByteArray mpRead(qint64 maxLength) override { return mfSocket()->read(maxLength); }
    qint64 mpRead(char *data, qint64 maxLength) override { return mfSocket()->read(data, maxLength); }
    qint64 mpPeek(char *data, qint64 maxLength) override { return mfSocket()->peek(data, maxLength); }
    QByteArray mpReadAll() override { return mfSocket()->readAll(); }
    bool mpFlush() override { return mfSocket()->flush(); }

protected:
    virtual Socket *mfSocket() const = 0;
};
