#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs peer.py as an independent loopback peer and talks to it line by line. Waiting for an answer
// keeps the caller's event loop running, so Qt sockets on this thread make progress meanwhile.
class PythonPeer
{
public:
    ~PythonPeer();

    // Starts peer.py with the arguments and waits for its port; false when it did not come up.
    bool start(const QStringList &arguments);
    quint16 port() const { return mvPort; }
    // Sends a command line; the answer is read later with answer().
    void post(const QString &command);
    // The next answer line, or an empty string after the timeout.
    QString answer(int timeoutMs = 15000);
    // post + answer.
    QString command(const QString &command, int timeoutMs = 15000);
    // Bytes of a "DATA <hex> ..." answer.
    static QByteArray data(const QString &answer);

private:
    QProcess mvProcess;
    QByteArray mvPending;
    quint16 mvPort = 0;
};
