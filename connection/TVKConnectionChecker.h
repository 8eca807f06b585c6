#pragma once

#include <QElapsedTimer>
#include <QObject>

class QTimer;
class TVKMessageStream;

// Keeps a message connection alive with "<Alive/>" messages and reports when the peer has been silent
// longer than allowed. Any received message counts as a sign of life. It keeps reporting at every
// check until it is stopped or a message arrives. Lives on the thread of its stream (not owned).
class TVKConnectionChecker : public QObject
{
    Q_OBJECT
public:
    explicit TVKConnectionChecker(TVKMessageStream *stream);

    // Silence equal to maxSilenceMs still counts as alive. Running timers take the new intervals.
    void mpSetIntervals(int sendIntervalMs, int checkIntervalMs, unsigned int maxSilenceMs);
    // Starts listening on the stream and a fresh silence period.
    void mpStart();
    void mpStop();

signals:
    void sgConnectionLost(unsigned int aMsSinceLastAliveMessage);

private slots:
    void mpOnMessageReceived(QString aMessage);
    void mpCheckIfConnectionIsAlive();
    void mpSendAliveMessage();

private:
    TVKMessageStream *mvStream;
    bool mvRunning = false;
    QElapsedTimer mvSilence;
    int mvSendInterval = 1000;
    int mvCheckInterval = 1000;
    unsigned int mvMaxSilence = 4000;
    QTimer *mvCheckTimer;
    QTimer *mvSendTimer;
};
