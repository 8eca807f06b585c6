#include "UPPlatform.h"

#include "ICLoggerModel.h"
#include "PeerText.h"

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
    // The library's lines carry what the Base Unit sent (ids, names, error messages) as it came: it is
    // escaped and cut here, so that a peer can neither break a line of the log nor forge one.
    QString line = QString::fromStdString(text);
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    gfLog(type, QStringLiteral("[UnifiedProtocol] %1").arg(gfPeerTextForLog(line, 4096)));
}
