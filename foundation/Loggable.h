#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// Logging mix-in of the protocol drivers. Its levels map to log types: 0 fatal, 1 error, 2 warn,
// 3 info, 4 debug, anything else status.
class Loggable
{
public:
    virtual ~Loggable() = default;

    virtual bool mpIsLoggingEnabled() = 0;

    static void mfLogMessage(int level, const QString &message);
    // Replaces every "%1" in the format by the argument's text.
    void mpLog(int level, const QString &format, const QVariant &argument);
    // Replaces each "%n" (n from 1 to the number of arguments) by the text of argument n in one pass:
    // "%10" names argument 10, and placeholders inside an argument's text are left as they are.
    void mpLogList(int level, const QString &format, const QVariantList &arguments);

    // The log type of a level, and the substitution mpLogList makes.
    static int mfTypeOfLevel(int level);
    static QString mfFillPlaceholders(const QString &format, const QVariantList &arguments);
};
