#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>

// One key and value of the Button's configuration list.
struct ConfigCommand
{
    QString name;
    QString value;
};
Q_DECLARE_METATYPE(ConfigCommand)

typedef uint32_t gTime;     // a Button event time
typedef uint8_t gChannelID; // a multiplexed channel id
typedef uint8_t gu8;
typedef uint32_t gu32;
