#include "UPScreenGrabberThread.h"

UPScreenGrabberThread::UPScreenGrabberThread(TVKTimestampProvider *provider) : mvProvider(provider)
{
}

UPScreenGrabberThread::~UPScreenGrabberThread() = default;

void UPScreenGrabberThread::setScreenGrabberParameters(const UPScreenGrabberParameters &parameters)
{
    mvParameters = parameters;
    ++mvParameterPushes;
    mvCalls << QStringLiteral("parameters");
}

void UPScreenGrabberThread::setTcpStreamingParameters(const QString &ipAddress,
                                                      TVKConnectionClient *connectionClient)
{
    mvConnectionClient = connectionClient;
    mvCalls << QStringLiteral("tcp ") + ipAddress;
}

void UPScreenGrabberThread::setDescriptor(const QString &descriptor)
{
    mvCalls << QStringLiteral("descriptor ") + descriptor;
}
