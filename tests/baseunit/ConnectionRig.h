#pragma once

// One BaseUnitConnection with a recording fake driver and, optionally, a control connection
// without a Button, for the tests of this folder that run without the emulated Button.

#include "BaseUnitConnection.h"
#include "ControlProbe.h"
#include "FakeProtocol.h"

#include <QCoreApplication>
#include <memory>

struct RigOptions
{
    bool autoShow = false;
    bool audio = true;
    bool control = true;         // a control connection (Button or hybrid mode)
    bool driverConnected = true; // what the fake driver's mpIsConnected answers
};

struct ConnectionRig
{
    explicit ConnectionRig(const RigOptions &options = RigOptions())
        : maker(BaseUnitConnection::ProtocolClassic, options.driverConnected),
          connection(new BaseUnitConnection(options.autoShow, QStringLiteral("alice"), 25, 60, options.audio))
    {
        if (options.control)
            connection->mfUseControlConnection(&probe);
    }
    ~ConnectionRig() { connection.reset(); }

    FakeProtocol *start()
    {
        connection->mfStartDriver(BaseUnitConnection::ProtocolClassic);
        settle();
        return fake();
    }
    FakeProtocol *fake() const { return maker.last(); }
    // Runs queued calls and collects what reached the control connection.
    void settle()
    {
        QCoreApplication::processEvents();
        for (const ControlProbe::Message &m : probe.take()) {
            sent << m;
            if (m.first == 21)
                leds << m.second;
        }
    }
    QString led()
    {
        settle();
        return gfLitLed(leds);
    }
    // The driver's add and remove requests as "add(1)", "remove", in order.
    QStringList requests() const
    {
        QStringList out;
        for (const QString &call :
             fake()->callsNamed({QStringLiteral("mpAddToDisplay"), QStringLiteral("mpRemoveFromDisplay")}))
            out << (call.startsWith(QLatin1String("mpAdd")) ? QStringLiteral("add(%1)").arg(call.mid(15, 1))
                                                            : QStringLiteral("remove"));
        return out;
    }

    FakeProtocolMaker maker;
    ControlProbe probe; // outlives the connection
    std::unique_ptr<BaseUnitConnection> connection;
    QList<ControlProbe::Message> sent;
    QList<QByteArray> leds;
};
