// Feeds bytes to the classic core connection's message parser as a Base Unit message and builds the
// executed reply from the same text, as the driver does for setPrefix.
#include "ClassicCoreMessages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString text = QString::fromUtf8(bytes);
    const ClassicCoreMessage message = gfParseCoreMessage(text);
    if (message.mvKind == ClassicCoreMessage::SetPrefix)
        gfBuildExecutedReply(text, true);
    gfBuildHandshake(message.mvPrefix, message.mvMeetingRoomName);
    return 0;
}
