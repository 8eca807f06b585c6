#pragma once

#include "ConnectParams.h"
#include "ErrorCodes.h"

#include <QMetaType>
#include <QRect>
#include <QString>

// A video stream's geometry: width and height include the padding. A negative width or height means
// no valid description.
struct UPStreamDescription
{
    qint32 width = -1;
    qint32 height = -1;
    qint32 horPadding = 0;
    qint32 verPadding = 0;

    bool isValid() const { return width >= 0 && height >= 0; }
    bool operator==(const UPStreamDescription &other) const
    {
        return width == other.width && height == other.height && horPadding == other.horPadding &&
               verPadding == other.verPadding;
    }
    bool operator!=(const UPStreamDescription &other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(UPStreamDescription)

// What the grabber thread captures and how; copied by value into it on every change.
struct UPScreenGrabberParameters
{
    int capturedDisplayId = 0;
    QRect captureRect;
    int rotationQuarterTurns = 0;
    UPStreamDescription preferredStream;
    UPStreamDescription actualStream;
    float maximumFrameRate = 30.0f;
    bool captureAlphaBlending = false;
    bool avSyncTestEnabled = false;
    int maximumCpuLoad = 100;
    int targetBitrate = 6000;
    int capturingEngineType = 0;
    QString encryptionKey;
    QString authenticationKey;
};
Q_DECLARE_METATYPE(UPScreenGrabberParameters)

// The Button's property texts that the client reports to the Base Unit.
struct UPDongleProperties
{
    QString model;
    QString firmwareVersion;
    QString serialNumber;
    QString macAddress;
};

Q_DECLARE_METATYPE(unifiedprotocol::ErrorCodes)
Q_DECLARE_METATYPE(unifiedprotocol::ConnectReplyParams)
