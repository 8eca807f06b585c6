/*
 * Uploads one file over a connection it owns. The constructor hooks up both signals before it
 * starts the connection; when that is up, mpOnConnected loads the file, checks it and writes the
 * length and then the contents. A check that fails sends nothing and ends the test with
 * sgDisconnected. After the upload the end comes from the connection itself, passed on by
 * mpOnDisconnected.
 */
#include "TestConnection.h"

#include "ICLoggerModel.h"
#include "TVKAbstractConnection.h"

#include <QFile>
#include <QtEndian>

namespace {

// The length travels as an unsigned 32-bit number.
constexpr qint64 kLargestFile = 0xFFFFFFFFLL;

void gfLogTest(ICLogLevel aLevel, const QString &aText)
{
    gfLog(aLevel, QStringLiteral("TestConnection::mpOnConnected: ") + aText);
}

} // namespace

TestConnection::TestConnection(TVKAbstractConnection *aConnection, const QString &aFileName, QObject *parent)
    : QObject(parent), mpConnection(aConnection), mvFileName(aFileName)
{
    connect(mpConnection, &TVKAbstractConnection::sgConnected, this, &TestConnection::mpOnConnected);
    connect(mpConnection, &TVKAbstractConnection::sgDisconnected, this, &TestConnection::mpOnDisconnected);
    mpConnection->mpConnect();
}

TestConnection::~TestConnection()
{
    // Unhooked first, so that a disconnect raised while the connection is being deleted does not
    // call back into this object.
    mpConnection->disconnect(this);
    delete mpConnection;
}

void TestConnection::mpOnConnected()
{
    gfLogTest(gLogDebug, QStringLiteral("Connection with base unit has been established."));
    QFile file(mvFileName);
    if (!file.exists()) {
        gfLogTest(gLogError, QStringLiteral("File %1 does not exist.").arg(mvFileName));
        emit sgDisconnected();
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        gfLogTest(gLogError, QStringLiteral("Could not open %1 in readonly mode.").arg(mvFileName));
        emit sgDisconnected();
        return;
    }
    const qint64 size = file.size();
    // Checked before reading, so that a file whose size does not fit the length field is not
    // loaded; 4294967295 bytes still pass.
    if (size > kLargestFile) {
        gfLogTest(gLogError, QStringLiteral("File %1 of %2 bytes is too large; at most %3 bytes can be sent.")
                                 .arg(mvFileName)
                                 .arg(size)
                                 .arg(kLargestFile));
        emit sgDisconnected();
        return;
    }
    gfLogTest(gLogDebug, QStringLiteral("Reading file %1 into memory.").arg(mvFileName));
    const QByteArray bytes = file.readAll();
    gfLogTest(gLogDebug, QStringLiteral("File %1 read into memory.").arg(mvFileName));
    gfLogTest(gLogDebug, QStringLiteral("Closing file %1.").arg(mvFileName));
    file.close();
    // readAll returns what it got without reporting an error, so only this comparison notices a
    // short read or a file that changed size meanwhile.
    if (bytes.size() != size) {
        gfLogTest(gLogError, QStringLiteral("Only %1 of the %2 bytes of file %3 could be read.")
                                 .arg(bytes.size())
                                 .arg(size)
                                 .arg(mvFileName));
        emit sgDisconnected();
        return;
    }
    // For an empty file not even a length of zero is sent.
    if (bytes.isEmpty()) {
        gfLogTest(gLogDebug, QStringLiteral("File %1 is empty.").arg(mvFileName));
        emit sgDisconnected();
        return;
    }

    gfLogTest(gLogDebug, QStringLiteral("Sending file of %1 bytes to base unit.").arg(bytes.size()));
    QByteArray length(4, '\0');
    // The most significant byte goes first: 1000 bytes are 0x3E8 and travel as 00 00 03 E8.
    qToBigEndian(quint32(bytes.size()), length.data());
    mpConnection->mpWriteData(length);
    gfLogTest(gLogDebug, QStringLiteral("File of %1 bytes sent to base unit.").arg(bytes.size()));
    const qint64 written = mpConnection->mpWriteData(bytes);
    if (written < bytes.size()) {
        gfLogTest(
            gLogError,
            QStringLiteral("Not all bytes could be written to connection. Only %1 out of %2 bytes were sent.")
                .arg(written)
                .arg(bytes.size()));
    }
    emit sgConnected();
}

void TestConnection::mpOnDisconnected()
{
    gfLog(gLogDebug,
          QStringLiteral("TestConnection::mpOnDisconnected: Connection with base unit has been broken."));
    emit sgDisconnected();
}
