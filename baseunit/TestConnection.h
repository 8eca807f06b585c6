#pragma once

#include <QObject>
#include <QString>

class TVKAbstractConnection;

// Sends one whole file to the Base Unit for a bandwidth test: the file's length as 4 bytes,
// big-endian, then its bytes. Nothing is read back; the Base Unit ends the test by closing the
// connection. Owns the connection it sends on and starts it at construction. Lives in the
// connection thread.
class TestConnection : public QObject
{
    Q_OBJECT
public:
    TestConnection(TVKAbstractConnection *aConnection, const QString &aFileName, QObject *parent = nullptr);
    ~TestConnection() override;

signals:
    // The whole file went out.
    void sgConnected();
    // The test is over, for any reason.
    void sgDisconnected();

private slots:
    void mpOnConnected();
    void mpOnDisconnected();

private:
    TVKAbstractConnection *mpConnection; // owned
    QString mvFileName;
};
