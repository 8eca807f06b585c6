// The rescaler library: 32-bit pixels, rows packed, mode 8 area averaging, any other bilinear.
extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdint>

// Each call builds its own scaling context and frees it before returning, so nothing carries over
// between calls. The caller owns both buffers, and target must have room for targetWidth * 4 *
// targetHeight bytes.
extern "C" __attribute__((visibility("default"))) int vanscale(const void *source, int sourceWidth,
                                                               int sourceHeight, void *target,
                                                               int targetWidth, int targetHeight, int mode)
{
    if (!source || !target || sourceWidth < 1 || sourceHeight < 1 || targetWidth < 1 || targetHeight < 1)
        return -1;
    SwsContext *context =
        sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_BGR0, targetWidth, targetHeight, AV_PIX_FMT_BGR0,
                       mode == 8 ? SWS_AREA : SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context)
        return -1;
    const std::uint8_t *sourcePlanes[4] = {static_cast<const std::uint8_t *>(source), nullptr, nullptr,
                                           nullptr};
    // With no padding between rows, a 1920 pixel wide source advances 7680 bytes per row. The
    // format is packed, so plane 0 holds everything and the other entries stay null and zero.
    const int sourceStrides[4] = {sourceWidth * 4, 0, 0, 0};
    std::uint8_t *targetPlanes[4] = {static_cast<std::uint8_t *>(target), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {targetWidth * 4, 0, 0, 0};
    sws_scale(context, sourcePlanes, sourceStrides, 0, sourceHeight, targetPlanes, targetStrides);
    sws_freeContext(context);
    return 0;
}
