#pragma once

#include <QString>

// The XML of the classic core connection, as pure functions: a received text in, a record out, and
// the client's messages back to texts. No sockets, no driver state.

// One message from the Base Unit. The root element's name plays no part; only its first child element
// counts. Boolean attributes are true only when their text is exactly "true".
struct ClassicCoreMessage
{
    enum Kind
    {
        Ignored,            // malformed, an alive message, or nothing this client answers
        SetPrefix,          // Action setPrefix: mvPrefix
        GetStatus,          // Action getStatus: the Base Unit asks for the client's status
        StatusNotification, // Notify getStatus: the Base Unit's own status
        AddToDisplayResult, // Notify addToDisplay: mvExecuted, mvError
        ProjectorStatus     // Notify getProjectorStatus: mvProjectorStatus (may be empty)
    };

    Kind mvKind = Ignored;
    QString mvPrefix;

    QString mvBaseUnitVersionNumber;
    QString mvVersionOfClientSoftwareOnBaseUnit;
    QString mvVersionOfButtonFirmwareOnBaseUnit;
    bool mvSupportsH264 = false;
    bool mvSupportsGracefulReconnection = false;
    bool mvLowMemoryMode = false;
    QString mvMeetingRoomName;
    bool mvOnDisplay = false;

    bool mvExecuted = false;
    // Decimal; 2 when the attribute is missing, 0 when it is not a number.
    int mvError = 2;

    QString mvProjectorStatus;
};

ClassicCoreMessage gfParseCoreMessage(const QString &text);

// Messages written from templates (single-quoted attributes, one line).
QString gfBuildHandshake(const QString &userName, const QString &version);
QString gfBuildAddToDisplay(bool meOnly);
QString gfBuildRemoveFromDisplay();

// Messages written through the DOM writer (double-quoted attributes, one space of indentation).
QString gfBuildShowMessage(const QString &title, const QString &message);
QString gfBuildClientStatus(const QString &serialNumber, const QString &macAddress,
                            const QString &buttonFirmwareVersion, const QString &userName);
// Kavro/Notify around a deep copy of the received text's Action element and a Result with executed.
// Empty when the text does not parse or its first child element is not an Action.
QString gfBuildExecutedReply(const QString &received, bool executed);
