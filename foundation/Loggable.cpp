#include "Loggable.h"

#include "ICLoggerModel.h"

int Loggable::mfTypeOfLevel(int level)
{
    switch (level) {
    case 0:
        return 5;
    case 1:
        return 4;
    case 2:
        return 3;
    case 3:
        return 2;
    case 4:
        return 0;
    default:
        return -1;
    }
}

void Loggable::mfLogMessage(int level, const QString &message)
{
    ICLoggerModel::mpGetInstance()->mpLog(mfTypeOfLevel(level), message, 0);
}

void Loggable::mpLog(int level, const QString &format, const QVariant &argument)
{
    if (!mpIsLoggingEnabled())
        return;
    QString message = format;
    message.replace(QLatin1String("%1"), argument.toString());
    mfLogMessage(level, message);
}

QString Loggable::mfFillPlaceholders(const QString &format, const QVariantList &arguments)
{
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    QString out;
    out.reserve(format.size());
    int i = 0;
    while (i < format.size()) {
        if (format.at(i) != QLatin1Char('%')) {
            out += format.at(i++);
            continue;
        }
        // The whole digit run names the argument, so "%10" is argument 10, never argument 1 and a "0".
        int end = i + 1;
        while (end < format.size() && isDigit(format.at(end)))
            ++end;
        const int digits = end - i - 1;
        const qint64 number = digits > 0 && digits <= 9 ? format.midRef(i + 1, digits).toLongLong() : 0;
        if (number >= 1 && number <= arguments.size())
            out += arguments.at(int(number) - 1).toString();
        else
            out += format.midRef(i, end - i);
        i = end;
    }
    return out;
}

void Loggable::mpLogList(int level, const QString &format, const QVariantList &arguments)
{
    if (!mpIsLoggingEnabled())
        return;
    mfLogMessage(level, mfFillPlaceholders(format, arguments));
}
