#pragma once

#include "TVKTimestampProvider.h"

#include <QObject>

// The clock handed to the protocol driver: the Button's time in milliseconds as the process-wide
// time synchronisation with the Button knows it (0 until an exchange has completed). Stateless;
// safe to read from any thread.
class TimestampProvider : public QObject, public TVKTimestampProvider
{
    Q_OBJECT
public:
    explicit TimestampProvider(QObject *parent = nullptr) : QObject(parent) {}

    quint32 mpGetTimestamp() override;
};
