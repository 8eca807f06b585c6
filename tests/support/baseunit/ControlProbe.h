#pragma once

#include "CBlockBuffer.h"
#include "TVKUSBDongleConnection.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>

// The Button's control connection without a Button: requests land in an output buffer where a
// test reads them back as (type, body) messages; the answers' signals are emitted directly.
struct ControlProbeBuffers
{
    CBlockCircularBuffer in{65536, "in"}, out{65536, "out"};
};

class ControlProbe : private ControlProbeBuffers, public TVKUSBDongleConnection
{
public:
    using Message = QPair<int, QByteArray>;

    ControlProbe()
        : TVKUSBDongleConnection(nullptr, &in, &out, QStringLiteral("lumicaster_usb_to_button_connection"),
                                 false, QString(), QString())
    {
    }

    // Every message sent since the last call.
    QList<Message> take()
    {
        QByteArray bytes(int(out.getNumBytesForRead()), '\0');
        out.read(bytes.data(), uint32_t(bytes.size()), true);
        mvPending += bytes;
        QList<Message> messages;
        while (mvPending.size() >= 5) {
            const auto *b = reinterpret_cast<const unsigned char *>(mvPending.constData());
            const int length = int(quint32(b[1]) << 24 | quint32(b[2]) << 16 | quint32(b[3]) << 8 | b[4]);
            if (mvPending.size() < 5 + length)
                break;
            messages << Message(b[0], mvPending.mid(5, length));
            mvPending.remove(0, 5 + length);
        }
        return messages;
    }

private:
    QByteArray mvPending;
};

// The lit LED as the last LED requests left it ("red steady", "white blinking", ...; "" when none
// was lit). Each request's body is LED (0 white, 1 red), on, blinking; lighting one LED is always
// preceded by switching the other off.
inline QString gfLitLed(const QList<QByteArray> &ledBodies)
{
    QString lit;
    for (const QByteArray &body : ledBodies)
        if (body.size() == 3 && body[1])
            lit = QLatin1String(body[0] == 1 ? "red" : "white") +
                  QLatin1String(body[2] ? " blinking" : " steady");
    return lit;
}
