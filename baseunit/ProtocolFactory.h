#pragma once

#include "BaseUnitConnection.h"

#include <QString>
#include <functional>

class Protocol;
class TVKConnectionClient;
class TVKUSBDongleConnection;

// What a driver is built with.
struct ProtocolSetup
{
    TVKConnectionClient *connectionClient = nullptr;     // not owned
    TVKUSBDongleConnection *controlConnection = nullptr; // not owned; null without a Button
    QString userName;
    QString baseUnitAddress; // host, colon and port
    QString gstreamerSource;
};

// Makes the driver of a protocol type. Each driver registers its maker; tests register fakes.
// Safe to use from any thread.
class ProtocolFactory
{
public:
    using Maker = std::function<Protocol *(const ProtocolSetup &)>;

    // Replaces the maker of the type; an empty maker removes it.
    static void mpRegister(BaseUnitConnection::ProtocolType type, Maker maker);
    // A new driver owned by the caller, or null when no maker is registered for the type.
    static Protocol *mpCreate(BaseUnitConnection::ProtocolType type, const ProtocolSetup &setup);
};
