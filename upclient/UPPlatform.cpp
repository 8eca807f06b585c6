#include "UPPlatform.h"

#include "ICLoggerModel.h"

void UPPlatform::writeLog(int level, const std::string &text)
{
    int type;
    switch (level) {
    case Info:
        type = gLogInfo;
        break;
    case Warn:
        type = gLogWarn;
        break;
    case Error:
        type = gLogError;
        break;
    default:
        return;
    }
    gfLog(type, QStringLiteral("[UnifiedProtocol] %1").arg(QString::fromStdString(text)));
}
