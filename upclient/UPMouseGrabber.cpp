#include "UPMouseGrabber.h"

UPMouseGrabber::UPMouseGrabber(UPServer *)
{
}

UPMouseGrabber::~UPMouseGrabber()
{
    mpStop();
}

void UPMouseGrabber::mpStart()
{
    if (mvStarted)
        return;
    mvStarted = true;
    mvCalls << QStringLiteral("start");
}

void UPMouseGrabber::mpStop()
{
    if (!mvStarted)
        return;
    mvStarted = false;
    mvCalls << QStringLiteral("stop");
}

void UPMouseGrabber::setTransformation(int x, int y, float scaleX, float scaleY)
{
    mvCalls << QStringLiteral("transform %1 %2 %3 %4").arg(x).arg(y).arg(double(scaleX)).arg(double(scaleY));
}
