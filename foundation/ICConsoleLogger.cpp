/*
 * Formats each log item as one tab-separated line and writes it to standard output if its type
 * passes the sink's level.
 */
#include "ICConsoleLogger.h"

#include <cstdio>

namespace {

const char *gfPrefix(int type)
{
    // Types -1 and 1 have no case here and come out as "Unknown".
    switch (type) {
    case 0:
        return "Debug\t";
    case 2:
        return "Info\t";
    case 3:
        return "Warning\t";
    case 4:
        return "Error\t";
    case 5:
        return "Critical\t";
    default:
        return "Unknown\t";
    }
}

} // namespace

ICConsoleLogger::ICConsoleLogger() : ICLoggerObserver(4, QStringLiteral("Observer Thread"))
{
}

QByteArray ICConsoleLogger::mpFormatLine(const ICLoggerItem &item)
{
    const QString line = QLatin1String(gfPrefix(item.mpGetType())) +
                         item.mpGetTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss:zzz")) +
                         QLatin1Char('\t') + item.mpGetMessage();
    return line.toLatin1();
}

void ICConsoleLogger::mpLogEvent(const ICLoggerItem &item)
{
    if (!mpPasses(item.mpGetType(), mpGetLevel()))
        return;
    const QByteArray line = mpFormatLine(item) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    // Standard output to a pipe or file is block-buffered, so without this a line could sit unseen
    // until much later.
    std::fflush(stdout);
}
