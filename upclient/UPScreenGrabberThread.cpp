#include "UPScreenGrabberThread.h"

#include "UPScreenGrabber.h"

#include "TVKVisibleMutexLocker.h"

#include "TVKConnectionClient.h"

#include <QMetaObject>

#include <mutex>

namespace {
// Held while the parameters are queued (Qt copies them for the grabber thread) and by the worker
// before it reads that copy: Qt's own hand-over through the event queue is invisible to race checkers.
std::mutex gParameterHandover;

struct MetaTypes
{
    MetaTypes()
    {
        qRegisterMetaType<UPScreenGrabberParameters>("UPScreenGrabberParameters");
        qRegisterMetaType<TVKConnectionClient *>("TVKConnectionClient *");
    }
};
} // namespace

void UPScreenGrabberWorker::setScreenGrabberParameters(const UPScreenGrabberParameters &parameters)
{
    {
        std::lock_guard<std::mutex> lock(gParameterHandover);
    }
    mvGrabber->setParameters(parameters);
}

void UPScreenGrabberWorker::backupComposition()
{
    mvGrabber->backupComposition();
}

void UPScreenGrabberWorker::start()
{
    mvGrabber->start();
}

void UPScreenGrabberWorker::stop()
{
    mvGrabber->stop();
}

void UPScreenGrabberWorker::pause()
{
    mvGrabber->pause();
}

void UPScreenGrabberWorker::resume()
{
    mvGrabber->resume();
}

void UPScreenGrabberWorker::setTcpStreamingParameters(QString ipAddress,
                                                      TVKConnectionClient *connectionClient)
{
    mvGrabber->mvHost = ipAddress;
    mvGrabber->mvConnectionClient = connectionClient;
}

void UPScreenGrabberWorker::setDescriptor(QString descriptor)
{
    mvGrabber->setDescriptor(descriptor);
}

UPScreenGrabberThread::UPScreenGrabberThread(TVKTimestampProvider *provider) : mvProvider(provider)
{
    static const MetaTypes registered;
    QThread::start(QThread::InheritPriority);
    mvReady.acquire();
    gfVisibleHandOverAcquire(&mvReady);
}

UPScreenGrabberThread::~UPScreenGrabberThread()
{
    // Every call queued to the worker so far comes before the thread leaves its loop and frees it.
    gfVisibleHandOverRelease(&mvWorker);
    quit();
    wait();
    gfVisibleHandOverAcquire(this);
}

void UPScreenGrabberThread::run()
{
    TVKVisibleThreadEnd end(this);
    auto *grabber = new UPScreenGrabber(mvProvider);
    auto *worker = new UPScreenGrabberWorker(grabber);
    mvGrabber = grabber;
    mvWorker = worker;
    gfVisibleHandOverRelease(&mvReady);
    mvReady.release();
    exec();
    gfVisibleHandOverAcquire(&mvWorker);
    delete worker;
    delete grabber;
}

void UPScreenGrabberThread::mfInvoke(const char *method)
{
    mvCalls << QString::fromLatin1(method);
    QMetaObject::invokeMethod(mvWorker, method, Qt::QueuedConnection);
}

void UPScreenGrabberThread::backupComposition()
{
    mfInvoke("backupComposition");
}

void UPScreenGrabberThread::start()
{
    mfInvoke("start");
}

void UPScreenGrabberThread::pause()
{
    mfInvoke("pause");
}

void UPScreenGrabberThread::resume()
{
    mfInvoke("resume");
}

void UPScreenGrabberThread::setScreenGrabberParameters(const UPScreenGrabberParameters &parameters)
{
    mvParameters = parameters;
    ++mvParameterPushes;
    mvCalls << QStringLiteral("parameters");
    std::lock_guard<std::mutex> lock(gParameterHandover);
    QMetaObject::invokeMethod(mvWorker, "setScreenGrabberParameters", Qt::QueuedConnection,
                              Q_ARG(UPScreenGrabberParameters, parameters));
}

void UPScreenGrabberThread::setTcpStreamingParameters(const QString &ipAddress,
                                                      TVKConnectionClient *connectionClient)
{
    mvConnectionClient = connectionClient;
    mvCalls << QStringLiteral("tcp ") + ipAddress;
    QMetaObject::invokeMethod(mvWorker, "setTcpStreamingParameters", Qt::QueuedConnection,
                              Q_ARG(QString, ipAddress), Q_ARG(TVKConnectionClient *, connectionClient));
}

void UPScreenGrabberThread::setDescriptor(const QString &descriptor)
{
    mvCalls << QStringLiteral("descriptor ") + descriptor;
    QMetaObject::invokeMethod(mvWorker, "setDescriptor", Qt::QueuedConnection, Q_ARG(QString, descriptor));
}
