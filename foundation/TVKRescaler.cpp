#include "TVKRescaler.h"

#include "ICLoggerModel.h"

extern "C" {
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace {

enum Interpolation
{
    kAutomatic = 0,
    kNearest = 1,
    kLinear = 2,
    kCubic = 4,
    kSuperSampling = 8,
    kLanczos = 16,
};

enum Format
{
    kRGB32 = 1,
    kRGB24 = 2,
    kRGB555 = 3,
    kRGB565 = 4,
};

struct SwsContextDeleter
{
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};
struct AvFree
{
    void operator()(uchar *buffer) const { av_free(buffer); }
};
using WorkImage = std::unique_ptr<uchar, AvFree>;

struct RescaleSetup
{
    bool valid = false;
    int sourceWidth = 0;
    int sourceHeight = 0;
    int destinationWidth = 0;
    int destinationHeight = 0;
    int format = 0;
    int interpolation = 0;
    std::unique_ptr<SwsContext, SwsContextDeleter> context;
    WorkImage workSource;
    WorkImage workDestination;
    quint64 count = 0;
};

RescaleSetup &mfSetup()
{
    static RescaleSetup setup;
    return setup;
}

int mfBytesPerPixel(int format)
{
    switch (format) {
    case kRGB32:
        return 4;
    case kRGB24:
        return 3;
    default:
        return 2;
    }
}

// The scaler's filter for an interpolation code, or false for a code it does not know.
bool mfFilterFor(int interpolation, int &flags, const double *&parameters)
{
    static const double cubic[2] = {0.0, 0.0}; // b and c of the cubic filter
    static const double lanczos[1] = {2.0};    // lobes
    parameters = nullptr;
    switch (interpolation) {
    case kNearest:
        flags = SWS_POINT;
        return true;
    case kLinear:
        flags = SWS_BILINEAR;
        return true;
    case kCubic:
        flags = SWS_BICUBIC;
        parameters = cubic;
        return true;
    case kSuperSampling:
        flags = SWS_AREA;
        return true;
    case kLanczos:
        flags = SWS_LANCZOS;
        parameters = lanczos;
        return true;
    default:
        return false;
    }
}

WorkImage mfAllocateWorkImage(int width, int height)
{
    return WorkImage(static_cast<uchar *>(av_mallocz(static_cast<size_t>(width) * height * 4)));
}

// Builds the scaler context; on failure the set-up stays without one and nothing is scaled.
void mfCreateContext(RescaleSetup &setup)
{
    int flags = 0;
    const double *parameters = nullptr;
    if (!mfFilterFor(setup.interpolation, flags, parameters)) {
        setup.context.reset();
        return;
    }
    const AVPixelFormat pixelFormat = setup.format == kRGB24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
    setup.context.reset(sws_getCachedContext(setup.context.release(), setup.sourceWidth, setup.sourceHeight,
                                             pixelFormat, setup.destinationWidth, setup.destinationHeight,
                                             pixelFormat, flags, nullptr, nullptr, parameters));
    if (!setup.context) {
        gfLog(gLogError,
              QStringLiteral("Could not set up rescaling from %1x%2 to %3x%4 (format %5, interpolation %6).")
                  .arg(setup.sourceWidth)
                  .arg(setup.sourceHeight)
                  .arg(setup.destinationWidth)
                  .arg(setup.destinationHeight)
                  .arg(setup.format)
                  .arg(setup.interpolation));
    }
}

inline quint16 mfRead16(const uchar *pixel)
{
    return static_cast<quint16>(pixel[0] | pixel[1] << 8);
}

inline void mfWrite16(uchar *pixel, unsigned value)
{
    pixel[0] = static_cast<uchar>(value);
    pixel[1] = static_cast<uchar>(value >> 8);
}

size_t mfPixelCount(int width, int rows)
{
    return width > 0 && rows > 0 ? static_cast<size_t>(width) * rows : 0;
}

} // namespace

void gfRescaleSetup(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                    int &interpolation, int format)
{
    if (interpolation == kSuperSampling &&
        (destinationWidth > sourceWidth || destinationHeight > sourceHeight))
        interpolation = kAutomatic;
    if (interpolation == kAutomatic)
        interpolation = kLinear;

    RescaleSetup &setup = mfSetup();
    if (setup.valid && setup.sourceWidth == sourceWidth && setup.sourceHeight == sourceHeight &&
        setup.destinationWidth == destinationWidth && setup.destinationHeight == destinationHeight &&
        setup.format == format && setup.interpolation == interpolation)
        return;

    ++setup.count;
    setup.valid = true;
    setup.sourceWidth = sourceWidth;
    setup.sourceHeight = sourceHeight;
    setup.destinationWidth = destinationWidth;
    setup.destinationHeight = destinationHeight;
    setup.workSource.reset();
    setup.workDestination.reset();
    if (format == kRGB555 || format == kRGB565) {
        setup.workSource = mfAllocateWorkImage(sourceWidth, sourceHeight);
        setup.workDestination = mfAllocateWorkImage(destinationWidth, destinationHeight);
    }
    setup.format = format;
    setup.interpolation = interpolation;
    mfCreateContext(setup);
}

quint64 gfRescaleSetupCount()
{
    return mfSetup().count;
}

int gfRescale(const uchar *source, int sourceBytesPerLine, int sourceHeight, uchar *destination,
              int destinationBytesPerLine, int destinationHeight, int interpolation, int format)
{
    if (format < kRGB32 || format > kRGB565 || !source || !destination)
        return -1;
    const int bytesPerPixel = mfBytesPerPixel(format);
    const int sourceWidth = sourceBytesPerLine / bytesPerPixel;
    const int destinationWidth = destinationBytesPerLine / bytesPerPixel;
    if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return -1;

    gfRescaleSetup(sourceWidth, sourceHeight, destinationWidth, destinationHeight, interpolation, format);
    RescaleSetup &setup = mfSetup();
    if (!setup.context)
        return -1;

    const bool sixteenBit = format == kRGB555 || format == kRGB565;
    if (sixteenBit && (!setup.workSource || !setup.workDestination))
        return -1;
    if (format == kRGB555)
        gfConvertRGB555ToRGB32(source, sourceWidth, sourceHeight, setup.workSource.get());
    else if (format == kRGB565)
        gfConvertRGB565ToRGB32(source, sourceWidth, sourceHeight, setup.workSource.get());

    const uint8_t *const sourcePlanes[1] = {sixteenBit ? setup.workSource.get() : source};
    const int sourceStrides[1] = {sixteenBit ? sourceWidth * 4 : sourceBytesPerLine};
    uint8_t *const destinationPlanes[1] = {sixteenBit ? setup.workDestination.get() : destination};
    const int destinationStrides[1] = {sixteenBit ? destinationWidth * 4 : destinationBytesPerLine};
    sws_scale(setup.context.get(), sourcePlanes, sourceStrides, 0, sourceHeight, destinationPlanes,
              destinationStrides);

    if (format == kRGB555)
        gfConvertRGB32ToRGB555(setup.workDestination.get(), destinationWidth, destinationHeight, destination);
    else if (format == kRGB565)
        gfConvertRGB32ToRGB565(setup.workDestination.get(), destinationWidth, destinationHeight, destination);
    return 0;
}

int gfRescaleRGB32(const uchar *source, int sourceWidth, int sourceHeight, uchar *destination,
                   int destinationWidth, int destinationHeight, int interpolation)
{
    return gfRescale(source, sourceWidth * 4, sourceHeight, destination, destinationWidth * 4,
                     destinationHeight, interpolation, kRGB32);
}

int gfConvertRGB32ToRGB555(const uchar *source, int width, int rows, uchar *destination)
{
    const size_t count = mfPixelCount(width, rows);
    for (size_t i = 0; i < count; ++i, source += 4, destination += 2)
        mfWrite16(destination, (source[2] >> 3) << 10 | (source[1] >> 3) << 5 | source[0] >> 3);
    return 0;
}

int gfConvertRGB555ToRGB32(const uchar *source, int width, int rows, uchar *destination)
{
    const size_t count = mfPixelCount(width, rows);
    for (size_t i = 0; i < count; ++i, source += 2, destination += 4) {
        const unsigned value = mfRead16(source);
        destination[0] = static_cast<uchar>((value << 3) & 0xF8);
        destination[1] = static_cast<uchar>((value >> 2) & 0xF8);
        destination[2] = static_cast<uchar>((value >> 7) & 0xF8);
    }
    return 0;
}

int gfConvertRGB32ToRGB565(const uchar *source, int width, int rows, uchar *destination)
{
    const size_t count = mfPixelCount(width, rows);
    for (size_t i = 0; i < count; ++i, source += 4, destination += 2)
        mfWrite16(destination, (source[2] >> 3) << 11 | (source[1] >> 2) << 5 | source[0] >> 3);
    return 0;
}

int gfConvertRGB565ToRGB32(const uchar *source, int width, int rows, uchar *destination)
{
    const size_t count = mfPixelCount(width, rows);
    for (size_t i = 0; i < count; ++i, source += 2, destination += 4) {
        const unsigned value = mfRead16(source);
        destination[0] = static_cast<uchar>((value << 3) & 0xF8);
        destination[1] = static_cast<uchar>((value >> 3) & 0xFC);
        destination[2] = static_cast<uchar>((value >> 8) & 0xF8);
    }
    return 0;
}
