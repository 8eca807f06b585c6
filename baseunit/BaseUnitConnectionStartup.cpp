#include "BaseUnitConnection.h"

#include "ICLoggerModel.h"

// Start-up in each connection mode and the bandwidth test.

void BaseUnitConnection::mpCreateUSBConnectionClient()
{
    gfLog(gLogError, QStringLiteral("[BaseUnitConnection]: connection through the Button not available"));
}

void BaseUnitConnection::mpCreateNetworkConnectionClient(QString, quint16, QString)
{
    gfLog(gLogError, QStringLiteral("[BaseUnitConnection]: network connection not available"));
}

void BaseUnitConnection::mpCreateHybridConnectionClient(QString, quint16)
{
    gfLog(gLogError, QStringLiteral("[BaseUnitConnection]: hybrid connection not available"));
}

void BaseUnitConnection::mpDoPerformanceTest(QString)
{
    gfLog(gLogError, QStringLiteral("[BaseUnitConnection]: bandwidth test not available"));
}
