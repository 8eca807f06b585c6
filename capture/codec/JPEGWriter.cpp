#include "JPEGWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {
// The library reports a fatal error by calling error_exit, which must not return: it jumps back to
// the writer, which gives the output back as it was.
struct ErrorJump
{
    jpeg_error_mgr mvManager;
    std::jmp_buf mvJump;
};

extern "C" void jumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump *>(info->err)->mvJump, 1);
}

extern "C" void keepQuiet(j_common_ptr)
{
}

// The compressed bytes go straight behind what the output already holds; the array grows as the
// library asks for room and is cut to what was written at the end. An array that kept its memory
// from an earlier frame grows without copying.
struct ArrayDestination
{
    jpeg_destination_mgr mvManager;
    QByteArray *mvOutput;
    int mvFirstGuess;
};

ArrayDestination *destinationOf(j_compress_ptr info)
{
    return reinterpret_cast<ArrayDestination *>(info->dest);
}

void offerRoom(ArrayDestination *destination, int from, int bytes)
{
    destination->mvOutput->resize(from + bytes);
    destination->mvManager.next_output_byte =
        reinterpret_cast<JOCTET *>(destination->mvOutput->data()) + from;
    destination->mvManager.free_in_buffer = size_t(bytes);
}

extern "C" void startArray(j_compress_ptr info)
{
    ArrayDestination *destination = destinationOf(info);
    offerRoom(destination, destination->mvOutput->size(), destination->mvFirstGuess);
}

extern "C" boolean growArray(j_compress_ptr info)
{
    // Called with the offered room full: as much again as the array holds.
    ArrayDestination *destination = destinationOf(info);
    const int full = destination->mvOutput->size();
    offerRoom(destination, full, std::max(full, 4096));
    return TRUE;
}

extern "C" void finishArray(j_compress_ptr info)
{
    ArrayDestination *destination = destinationOf(info);
    destination->mvOutput->resize(destination->mvOutput->size() - int(destination->mvManager.free_in_buffer));
}

// The library's compressor, destroyed whichever way the writer leaves.
struct Compressor
{
    jpeg_compress_struct mvInfo;
    ErrorJump mvError;
    ArrayDestination mvDestination;
    // The rows' layout, kept here rather than in locals that a jump back might find changed.
    J_COLOR_SPACE mvSpace = JCS_UNKNOWN;
    int mvComponents = 0;

    Compressor()
    {
        std::memset(&mvInfo, 0, sizeof mvInfo);
        mvInfo.err = jpeg_std_error(&mvError.mvManager);
        mvError.mvManager.error_exit = jumpOnError;
        mvError.mvManager.output_message = keepQuiet;
    }
    ~Compressor() { jpeg_destroy_compress(&mvInfo); }
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;
};

// The resolution written into the file's header, in whole dots per inch or per centimetre, whichever
// the image's own resolution comes closer to.
void setDensity(jpeg_compress_struct &info, const QImage &image)
{
    const int perMetreX = image.dotsPerMeterX();
    const int perMetreY = image.dotsPerMeterY();
    const double inchX = perMetreX * 2.54 / 100.;
    const double inchY = perMetreY * 2.54 / 100.;
    const double offInch = std::abs(inchX - qRound(inchX)) + std::abs(inchY - qRound(inchY));
    const double offCm = (std::abs(perMetreX / 100. - qRound(perMetreX / 100.)) +
                          std::abs(perMetreY / 100. - qRound(perMetreY / 100.))) *
                         2.54;
    if (offInch < offCm) {
        info.density_unit = 1;
        info.X_density = UINT16(qRound(inchX));
        info.Y_density = UINT16(qRound(inchY));
    } else {
        info.density_unit = 2;
        info.X_density = UINT16((perMetreX + 50) / 100);
        info.Y_density = UINT16((perMetreY + 50) / 100);
    }
}

// The library's name for the pixel layout of the image's rows, or false when it has none.
bool inputLayout(QImage::Format format, J_COLOR_SPACE *space, int *components)
{
    switch (format) {
#if defined(JCS_EXTENSIONS) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // A 32-bit pixel lies in memory as blue, green, red and a fourth byte that the writer ignores.
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        *space = JCS_EXT_BGRX;
        *components = 4;
        return true;
#endif
    case QImage::Format_RGB888:
        *space = JCS_RGB;
        *components = 3;
        return true;
    default:
        return false;
    }
}

} // namespace

bool gfAppendJPEG(const QImage &image, int quality, QByteArray *output)
{
    Compressor compressor;
    if (image.isNull() || !inputLayout(image.format(), &compressor.mvSpace, &compressor.mvComponents))
        return gfAppendSavedImage(image, "jpeg", quality, output);
    const int start = output->size();
    jpeg_compress_struct &info = compressor.mvInfo;
    if (setjmp(compressor.mvError.mvJump)) {
        output->truncate(start);
        return false;
    }
    jpeg_create_compress(&info);
    compressor.mvDestination.mvManager.init_destination = startArray;
    compressor.mvDestination.mvManager.empty_output_buffer = growArray;
    compressor.mvDestination.mvManager.term_destination = finishArray;
    compressor.mvDestination.mvOutput = output;
    // Room for a quarter of a byte per pixel at first: more than most pictures need at middle qualities.
    compressor.mvDestination.mvFirstGuess =
        int(std::min<qint64>(qint64(image.width()) * image.height() / 4 + 4096, 64 * 1024 * 1024));
    info.dest = &compressor.mvDestination.mvManager;
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = compressor.mvComponents;
    info.in_color_space = compressor.mvSpace;
    jpeg_set_defaults(&info);
    setDensity(info, image);
    jpeg_set_quality(&info, quality < 0 ? 75 : std::min(quality, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    // The rows are handed over where they lie, a batch of row pointers at a time.
    constexpr int kBatch = 16;
    JSAMPROW rows[kBatch];
    while (info.next_scanline < info.image_height) {
        const int first = int(info.next_scanline);
        const int count = std::min(kBatch, image.height() - first);
        for (int i = 0; i < count; ++i)
            rows[i] = const_cast<JSAMPROW>(image.constScanLine(first + i));
        jpeg_write_scanlines(&info, rows, JDIMENSION(count));
    }
    jpeg_finish_compress(&info);
    return true;
}

bool gfAppendSavedImage(const QImage &image, const char *format, int quality, QByteArray *output)
{
    const int start = output->size();
    QBuffer buffer(output);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    if (image.save(&buffer, format, quality))
        return true;
    output->truncate(start);
    return false;
}
