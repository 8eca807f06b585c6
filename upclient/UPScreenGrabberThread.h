#pragma once

#include "UPTypes.h"

#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThread>

class TVKConnectionClient;
class TVKTimestampProvider;
class UPScreenGrabber;

// The grabber thread's worker: forwards each queued call to the screen grabber. Lives on the
// grabber thread.
class UPScreenGrabberWorker : public QObject
{
    Q_OBJECT
public:
    explicit UPScreenGrabberWorker(UPScreenGrabber *grabber) : mvGrabber(grabber) {}

public slots:
    void setScreenGrabberParameters(const UPScreenGrabberParameters &parameters);
    void backupComposition();
    void start();
    void stop();
    void pause();
    void resume();
    void setTcpStreamingParameters(QString ipAddress, TVKConnectionClient *connectionClient);
    void setDescriptor(QString descriptor);

private:
    UPScreenGrabber *mvGrabber;
};

// The thread that hosts the unified client's video pipeline. Its operations queue a call to the
// worker and return at once; the calls run on the grabber thread in the order they were made.
// Created and called on the session owner's thread; deleting it stops the pipeline and joins.
class UPScreenGrabberThread : public QThread
{
    Q_OBJECT
public:
    explicit UPScreenGrabberThread(TVKTimestampProvider *provider);
    ~UPScreenGrabberThread() override;

    void backupComposition();
    void start();
    void pause();
    void resume();
    void setScreenGrabberParameters(const UPScreenGrabberParameters &parameters);
    void setTcpStreamingParameters(const QString &ipAddress, TVKConnectionClient *connectionClient);
    void setDescriptor(const QString &descriptor);

    // What the owner asked for, in order, for diagnostics and tests: "start", "pause", "resume",
    // "backupComposition", "parameters", "tcp <host>", "descriptor <text>".
    const QStringList &calls() const { return mvCalls; }
    void clearCalls() { mvCalls.clear(); }
    int parameterPushes() const { return mvParameterPushes; }
    const UPScreenGrabberParameters &parameters() const { return mvParameters; }
    TVKTimestampProvider *timestampProvider() const { return mvProvider; }
    TVKConnectionClient *connectionClient() const { return mvConnectionClient; }
    // The grabber, for tests that look at the pipeline; it lives on the grabber thread.
    UPScreenGrabber *grabber() const { return mvGrabber; }
    UPScreenGrabberWorker *worker() const { return mvWorker; }

protected:
    void run() override;

private:
    void mfInvoke(const char *method);

    TVKTimestampProvider *mvProvider;
    QSemaphore mvReady;
    UPScreenGrabber *mvGrabber = nullptr;
    UPScreenGrabberWorker *mvWorker = nullptr;
    TVKConnectionClient *mvConnectionClient = nullptr;
    QStringList mvCalls;
    int mvParameterPushes = 0;
    UPScreenGrabberParameters mvParameters;
};
