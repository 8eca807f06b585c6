#include "TVKThread.h"

#include "ICLoggerModel.h"

TVKThread::TVKThread(const QString &name) : QThread(nullptr), mvName(name)
{
}

TVKThread::~TVKThread()
{
    if (isRunning())
        gfLog(gLogError,
              QStringLiteral("[TVKThread::~TVKThread] Thread <<%1>> is deleted while it is still running!")
                  .arg(mvName));
}
