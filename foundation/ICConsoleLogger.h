#pragma once

#include "ICLoggerObserver.h"

// Log sink that writes one line per accepted item to standard output: a type prefix, the time and the
// message, in Latin-1, flushed after every line.
class ICConsoleLogger : public ICLoggerObserver
{
    Q_OBJECT
public:
    ICConsoleLogger();

    // The line without its line end, e.g. "Info\t2024-01-31T12:00:00:123\ttext".
    static QByteArray mpFormatLine(const ICLoggerItem &item);

    void mpInitialize() override {}
    void mpLogEvent(const ICLoggerItem &item) override;
    void mpFinalize() override {}
};
