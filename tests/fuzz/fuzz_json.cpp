// Feeds bytes as UTF-8 text to the JSON reader. Whatever it reads and the writer accepts must read
// back, so the writer never produces text its own reader refuses.
#include "Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    bool ok = false;
    const QVariant tree = gfJsonParse(text, ok);
    if (!ok)
        return 0;
    const QByteArray written = gfJsonSerialize(tree, ok);
    if (!ok)
        return 0;
    gfJsonParse(QString::fromUtf8(written), ok);
    if (!ok)
        abort();
    return 0;
}
