// Hybrid frames as a Base Unit-side reader would get them, into the hybrid decoder. The first input
// byte chooses the reader's settings: bit 0 whole-frame compression, bit 1 parallel image decoding,
// bit 2 an empty clip region. Nothing may read or write outside its buffers, whatever the bytes.
#include "TVKFrameUpdateImage.h"
#include "TVKHybridCodec.h"

#include <QByteArray>
#include <QRegion>
#include <QtGlobal>

#include <cstdint>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Large frames only measure the machine's memory, not the decoder: the picture may have a base of
// pixels plus a few per input byte, so that each input's work stays in proportion to its size. Any
// width or height up to 65535 still fits (as a thin strip).
constexpr quint64 kBasePixels = 256 * 256;
constexpr quint64 kPixelsPerInputByte = 64;

bool frameSizeIsModest(const QByteArray &frame, size_t inputSize)
{
    if (frame.size() < 8)
        return true;
    const auto *p = reinterpret_cast<const uchar *>(frame.constData());
    const quint64 width = (p[4] << 8) | p[5];
    const quint64 height = (p[6] << 8) | p[7];
    return width * height <= kBasePixels + kPixelsPerInputByte * inputSize;
}

// A multi-threaded codec starts its threads with the first image block it decodes and keeps them for
// its life. A codec of their own for each input would start and join a set of threads per input, and
// this toolchain's AddressSanitizer keeps a record of every joined thread for good (about 160 bytes,
// never reused): some 6,000 threads a second, until the run reached its memory limit. So one
// multi-threaded codec serves every input. Its picture is all it keeps from frame to frame, and two
// empty frames of other sizes before each input leave it a fresh black 1 by 1 picture.
TVKHybridCodec &sharedMultiThreadedCodec()
{
    static TVKHybridCodec *const codec = [] {
        auto *c = new TVKHybridCodec; // never deleted: its threads live as long as the process
        c->mpSetMultiThreaded(true);
        return c;
    }();
    static const QByteArray wide("\0\0\0\0\0\x02\0\x01", 8);  // frame 0, 2 by 1, no blocks
    static const QByteArray small("\0\0\0\0\0\x01\0\x01", 8); // frame 0, 1 by 1, no blocks
    codec->mpSetCompressionEnabled(false);
    for (const QByteArray *frame : {&wide, &small}) {
        TVKFrameUpdateImage scratch;
        codec->mpDecode(*frame, &scratch, nullptr, QRegion());
    }
    return *codec;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    Q_UNUSED(installed);
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const QByteArray frame(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if (options & 1) {
        // The same bound the decoder applies before it inflates.
        const auto *p = reinterpret_cast<const uchar *>(frame.constData());
        const quint64 declared =
            frame.size() >= 4 ? (quint64(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3] : 0;
        if (declared > quint64(frame.size()) * 1040 || !frameSizeIsModest(qUncompress(frame), size))
            return 0;
    } else if (!frameSizeIsModest(frame, size)) {
        return 0;
    }
    TVKHybridCodec singleThreaded;
    singleThreaded.mpSetMultiThreaded(false);
    TVKHybridCodec &codec = (options & 2) ? sharedMultiThreadedCodec() : singleThreaded;
    codec.mpSetCompressionEnabled(options & 1);
    TVKFrameUpdateImage picture;
    QRegion updated;
    codec.mpDecode(frame, &picture, &updated, (options & 4) ? QRegion() : QRegion(0, 0, 65535, 65535));
    return 0;
}
