/*
 * Builds the emulator, the network client and the driver in the order in which they depend on each
 * other, and takes them down in reverse. Each recorded signal of the driver becomes one text in
 * events, with its arguments in brackets. Tests read these with take(), which also empties the
 * list, or with count().
 */
#pragma once

// The classic driver over a network connection client to the emulated classic Base Unit, with every
// signal of the driver recorded in order as short texts.

#include "ClassicBaseUnitEmulator.h"
#include "ClassicProtocol.h"
#include "ScreenGrabber.h"
#include "TVKNetworkConnectionClient.h"
#include "TVKServerSideConnectionHandler.h"

#include <QStringList>

#include <memory>

struct ClassicRig
{
    // A port other than 0 sends the driver there instead of to the rig's own emulator, and a
    // client passed in replaces the default one.
    explicit ClassicRig(ClassicBaseUnitEmulator::CoreMode mode = ClassicBaseUnitEmulator::CoreScripted,
                        const QString &userName = QStringLiteral("alice"),
                        TVKUSBDongleConnection *controlConnection = nullptr, quint16 port = 0,
                        std::unique_ptr<TVKNetworkConnectionClient> client = {})
        : emulator(std::make_unique<ClassicBaseUnitEmulator>()),
          network(client ? std::move(client) : std::make_unique<TVKNetworkConnectionClient>())
    {
        emulator->setCoreMode(mode);
        const quint16 target = port ? port : emulator->port();
        // The driver gets a bare pointer to the network client, which the rig keeps owning and
        // must keep alive longer.
        driver = std::make_unique<ClassicProtocol>(network.get(), controlConnection, userName,
                                                   QStringLiteral("127.0.0.1:%1").arg(target));
        // Connected after construction, so a signal sent by the driver's constructor would not be
        // recorded.
        record();
    }
    ~ClassicRig()
    {
        // Done by hand because events is declared last and would otherwise be destroyed first,
        // while a driver being torn down could still append to it.
        driver.reset();
        network.reset();
        emulator.reset();
    }

    ScreenGrabber *server() const { return driver->mpGetScreenGrabber(); }
    TVKServerP *serverP() const { return server()->mpGetPrivate(); }
    // The sharing server's sessions in state Connected.
    int sessions() const
    {
        return serverP()->mfGetConnectionHandler()->mpGetNumberOfEstablishedConnections();
    }

    // The events recorded since the last call.
    QStringList take()
    {
        const QStringList taken = events;
        events.clear();
        return taken;
    }
    // Counts only what has been recorded since the last take().
    int count(const QString &event) const { return events.count(event); }

    std::unique_ptr<ClassicBaseUnitEmulator> emulator;
    std::unique_ptr<TVKNetworkConnectionClient> network;
    std::unique_ptr<ClassicProtocol> driver;
    QStringList events;

private:
    void record()
    {
        ClassicProtocol *d = driver.get();
        // A generic lambda, since the signals' types may differ. The driver is also the context
        // object, so the connections end with it.
        auto plain = [this, d](auto signal, const char *name) {
            QObject::connect(d, signal, d, [this, name] { events << QLatin1String(name); });
        };
        auto text = [this, d](auto signal, const char *name) {
            QObject::connect(d, signal, d, [this, name](QString value) {
                events << QStringLiteral("%1(%2)").arg(name, value);
            });
        };
        plain(&Protocol::sgBaseUnitConnected, "connected");
        plain(&Protocol::sgBaseUnitDisconnected, "disconnected");
        plain(&Protocol::sgGivingUpOnConnection, "givingUp");
        plain(&Protocol::sgUpdateState, "updateState");
        plain(&Protocol::sgIsOnDisplay, "onDisplay");
        plain(&Protocol::sgIsNotOnDisplay, "notOnDisplay");
        text(&Protocol::sgConnectionIDChanged, "connectionID");
        text(&Protocol::sgMeetingRoomNameChanged, "room");
        text(&Protocol::sgBaseUnitVersionNumberChanged, "version");
        text(&Protocol::sgBaseUnitProductNameChanged, "product");
        text(&Protocol::sgVersionOfClientSoftwareOnBaseUnitChanged, "clientVersion");
        text(&Protocol::sgVersionOfButtonFirmwareOnBaseUnitChanged, "buttonVersion");
        text(&Protocol::sgProjectorStatusChanged, "projector");
        QObject::connect(d, &Protocol::sgUserMessage, d, [this](QString message, QString id, int duration) {
            // Message "Hello" with id "7" and duration 5 gives "userMessage(Hello|7|5)".
            events << QStringLiteral("userMessage(%1|%2|%3)").arg(message, id).arg(duration);
        });
    }
};
