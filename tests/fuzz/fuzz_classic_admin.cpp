// Feeds bytes to the classic admin channel's message parser as a Base Unit message, reads every
// attribute the command handlers read, parses the key document and builds a reply from the action.
#include "TVKAdminProtocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const int zero = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(bytes.constData(), zero >= 0 ? zero : bytes.size());
    const TVKAdminMessage message = gfParseAdminMessage(text);
    if (message.mvKind == TVKAdminMessage::Action) {
        for (const char *name : {"x", "y", "wheelDelta", "targetWidth", "nativeHeight"})
            message.mpInteger(QLatin1String(name));
        message.mpFloat(QStringLiteral("frameRate"), QStringLiteral("25.0"));
        message.mpFlag(QStringLiteral("leftDown"));
        gfParseKeyDocument(message.mpAttribute(QStringLiteral("message")));
        gfBuildAdminReply(message.mvElement, {{QStringLiteral("publicKey"), text}});
    }
    gfParseKeyDocument(text);
    return 0;
}
