// Feeds bytes to the Button control protocol's message splitter in two reads and decodes every
// message body the way the control connection reads them.
#include "ButtonControlCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray all(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const int cut = all.isEmpty() ? 0 : data[0] % (all.size() + 1);
    QByteArray buffer = all.left(cut);
    QList<ButtonControlCodec::Message> messages = ButtonControlCodec::takeMessages(buffer);
    buffer += all.mid(cut);
    messages += ButtonControlCodec::takeMessages(buffer);
    ButtonControlCodec::ChunkCollector collector;
    for (const ButtonControlCodec::Message &m : messages) {
        ButtonControlCodec::decodeConfigList(m.body);
        ButtonControlCodec::decodeParameter(m.body);
        ButtonControlCodec::text(m.body);
        QByteArray done;
        if (!m.body.isEmpty())
            collector.take(uint8_t(m.body[0]), m.body.mid(1), &done);
    }
    return 0;
}
