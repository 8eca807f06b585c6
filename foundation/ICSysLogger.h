#pragma once

#include "ICLoggerObserver.h"

// The system-log sink. It takes items like any sink but writes them nowhere.
class ICSysLogger : public ICLoggerObserver
{
    Q_OBJECT
public:
    ICSysLogger() : ICLoggerObserver(4, QStringLiteral("Observer Thread")) {}

    void mpInitialize() override {}
    void mpLogEvent(const ICLoggerItem &item) override { Q_UNUSED(item) }
    void mpFinalize() override {}
};
