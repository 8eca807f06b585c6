#include "TVKConnectionChecker.h"

#include "ICLoggerModel.h"
#include "TVKMessageStream.h"

#include <QTimer>

TVKConnectionChecker::TVKConnectionChecker(TVKMessageStream *stream)
    : mvStream(stream), mvCheckTimer(new QTimer(this)), mvSendTimer(new QTimer(this))
{
    connect(mvStream, &TVKMessageStream::sgMessageReceived, this, &TVKConnectionChecker::mpOnMessageReceived);
    connect(mvCheckTimer, &QTimer::timeout, this, &TVKConnectionChecker::mpCheckIfConnectionIsAlive);
    connect(mvSendTimer, &QTimer::timeout, this, &TVKConnectionChecker::mpSendAliveMessage);
    mvCheckTimer->setInterval(1000);
    mvSendTimer->setInterval(mvSendInterval);
}

void TVKConnectionChecker::mpSetIntervals(int sendIntervalMs, int checkIntervalMs, unsigned int maxSilenceMs)
{
    mvSendInterval = sendIntervalMs;
    mvCheckInterval = checkIntervalMs;
    mvMaxSilence = maxSilenceMs;
    mvCheckTimer->setInterval(mvCheckInterval);
    mvSendTimer->setInterval(mvSendInterval);
}

void TVKConnectionChecker::mpStart()
{
    if (mvRunning)
        return;
    mvRunning = true;
    mvSilence.start();
    mvStream->mpStartListening(false);
    mvCheckTimer->start();
    mvSendTimer->start();
}

void TVKConnectionChecker::mpStop()
{
    gfLog(gLogDebug, QStringLiteral("[TVKConnectionChecker::mpStop]"));
    if (!mvRunning)
        return;
    mvRunning = false;
    mvStream->mpStopListening();
    mvCheckTimer->stop();
    mvSendTimer->stop();
}

void TVKConnectionChecker::mpOnMessageReceived(QString)
{
    if (mvRunning)
        mvSilence.restart();
}

void TVKConnectionChecker::mpCheckIfConnectionIsAlive()
{
    if (!mvRunning)
        return;
    const auto silence = static_cast<unsigned int>(mvSilence.elapsed());
    if (silence <= mvMaxSilence)
        return;
    mvStream->mpLogStatus();
    gfLog(
        gLogDebug,
        QStringLiteral("Connection broken due to lack of alive messages. Last message was received %1 msecs "
                       "ago.")
            .arg(silence));
    emit sgConnectionLost(silence);
}

void TVKConnectionChecker::mpSendAliveMessage()
{
    if (mvRunning)
        mvStream->mpSendMessage(QStringLiteral("<Alive/>"));
}
