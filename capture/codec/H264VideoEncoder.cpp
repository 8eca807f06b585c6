#include "H264VideoEncoder.h"

#include "BandedConversion.h"
#include "ICLoggerModel.h"
#include "TVKTileWorkers.h"

#include <algorithm>
#include <cstring>
#include <sched.h>
#include <thread>

namespace {

// The cores this process may run on, as x264 counts them for its own default.
int gfUsableCores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return std::max(1, CPU_COUNT(&cores));
    return std::max(1u, std::thread::hardware_concurrency());
}

// x264's slice threads: by default one a core. When the encoding thread wakes them, the kernel often
// queues two on one core while another core idles; more, smaller slices leave the core that ends first
// less to wait for. Every slice thread (and its lookahead thread) is also woken on every frame and adds
// slice edges, which shows at the usual 30 fps, where the cores idle between frames: half as many
// again as cores gives the top rate of twice as many at less CPU a frame. Beyond eight the smaller
// share is not worth what the slice edges cost; on one core there is nothing to share. x264 gives
// every slice at least a few macroblock rows.
int gfSliceThreads()
{
    const int cores = gfUsableCores();
    return cores < 2 ? 1 : std::max(cores, std::min(cores + cores / 2, 8));
}

} // namespace

H264VideoEncoder::H264VideoEncoder() : mvLogger(new H264VideoEncoderLogger)
{
    std::memset(&mvParam, 0, sizeof mvParam);
    // Zeroed pictures are what x264_picture_init gives apart from its defaults, which Init sets
    // once the library is known to be there.
    std::memset(&mvPictureIn, 0, sizeof mvPictureIn);
    std::memset(&mvPictureOut, 0, sizeof mvPictureOut);
}

H264VideoEncoder::~H264VideoEncoder()
{
    Close();
}

void H264VideoEncoder::SetLogger(H264VideoEncoderLogger *logger)
{
    mvLogger.reset(logger);
}

void H264VideoEncoder::Close()
{
    if (mvApi && mvPictureAllocated)
        mvApi->picture_clean(&mvPictureIn);
    mvPictureAllocated = false;
    if (mvEncoder) {
        mvApi->encoder_close(mvEncoder);
        mvEncoder = nullptr;
    }
    mvNals = nullptr;
    mvInitialized = false;
    if (mvLogger)
        mvLogger->Log("H.264 encoder has been closed.");
}

void H264VideoEncoder::Reset()
{
    Close();
}

void H264VideoEncoder::SetStatisticsEnabled(bool enabled)
{
    mvStatisticsEnabled = enabled;
    mvInitialized = false;
}

void H264VideoEncoder::SetOpenCLEnabled(bool enabled)
{
    mvOpenCLEnabled = enabled;
    mvInitialized = false;
}

void H264VideoEncoder::SetBitrate(unsigned kbitPerSecond)
{
    if (kbitPerSecond == mvBitrate)
        return;
    mvBitrate = kbitPerSecond;
    if (mvEncoder) {
        mvParam.rc.i_vbv_max_bitrate = int(kbitPerSecond);
        mvParam.rc.i_vbv_buffer_size = int(kbitPerSecond);
        mvApi->encoder_reconfig(mvEncoder, &mvParam);
    }
}

void H264VideoEncoder::Init(int width, int height)
{
    Close();
    mvLogger->Log("H264: HOME_GROWN_X264 implementation is up and running.");
    mvApi = gfGetX264Api();
    if (!mvApi) {
        mvLogger->Log("H264: The x264 library is not loaded.");
        return;
    }
    mvApi->picture_init(&mvPictureIn);
    mvApi->picture_init(&mvPictureOut);
    if (width <= 0 || height <= 0 || mvApi->picture_alloc(&mvPictureIn, X264_CSP_I420, width, height) < 0) {
        mvLogger->Log("H264: Could not allocate the memory for the input picture of x264.");
        Close();
        return;
    }
    mvPictureAllocated = true;
    mvApi->param_default(&mvParam);
    if (mvApi->param_default_preset(&mvParam, "ultrafast",
                                    mvStatisticsEnabled ? "zerolatency,psnr" : "zerolatency") < 0) {
        mvLogger->Log("H264: Error in x264_param_default_preset. Perhaps wrong preset name.");
        Close();
        return;
    }
    mvParam.i_width = width;
    mvParam.i_height = height;
    if (mvStatisticsEnabled) {
        mvLogger->Log("H264: Encoder statistics will be logged in an interval.");
        mvStatisticsWindow.start();
        mvParam.analyse.b_psnr = 1;
        mfResetStatistics();
    }
    mvParam.rc.i_vbv_max_bitrate = int(mvBitrate);
    mvParam.rc.i_vbv_buffer_size = int(mvBitrate);
    mvParam.b_intra_refresh = 1;
    mvParam.i_threads = gfSliceThreads();
    if (mvOpenCLEnabled) {
        mvParam.rc.i_lookahead = 1;
        mvParam.b_opencl = 1;
    }
    mvLogger->Log("H.264 encoder is running %s OpenCL support.", mvOpenCLEnabled ? "with" : "without");
    mvParam.i_log_level = X264_LOG_WARNING;
    mvEncoder = mvApi->encoder_open(&mvParam);
    if (!mvEncoder) {
        mvLogger->Log("H264: x264_encoder_open failed.");
        Close();
        return;
    }
    mvInitialized = true;
    mvLogger->Log("H.264 encoder has been initialized.");
}

void H264VideoEncoder::mfConvert(const uchar *bgra, int width, int height)
{
    // BT.601 studio range, the colour description x264 writes by default. The conversion is the one
    // step of a picture that x264's own threads do not share: on two cores, half of it moves to the
    // other one while x264's threads wait for the picture.
    const x264_image_t &planes = mvPictureIn.img;
    gfConvertBgraToI420WithHelper(mvConversionWorkers, bgra, width * 4, width, height, planes.plane[0],
                                  planes.i_stride[0], planes.plane[1], planes.i_stride[1], planes.plane[2],
                                  planes.i_stride[2]);
}

bool H264VideoEncoder::mfOpenFor(int width, int height)
{
    if (width != mvParam.i_width || height != mvParam.i_height)
        Close();
    if (!mvInitialized)
        Init(width, height);
    return mvInitialized;
}

bool H264VideoEncoder::EncodePicture(const uchar *bgra, int width, int height, int *frameType,
                                     const uchar **coded, int *codedSize)
{
    *coded = nullptr;
    *codedSize = 0;
    if (!mfOpenFor(width, height) || !bgra)
        return false;
    mfConvert(bgra, width, height);
    return mfEncodeInput(frameType, coded, codedSize);
}

bool H264VideoEncoder::EncodeI420Picture(const uchar *y, int yStride, const uchar *u, int uStride,
                                         const uchar *v, int vStride, int width, int height, int *frameType,
                                         const uchar **coded, int *codedSize)
{
    *coded = nullptr;
    *codedSize = 0;
    if (!mfOpenFor(width, height) || !y || !u || !v)
        return false;
    // x264 copies the input picture before it returns, so its planes may lie anywhere for the call.
    x264_image_t &planes = mvPictureIn.img;
    const x264_image_t own = planes;
    planes.plane[0] = const_cast<uchar *>(y);
    planes.plane[1] = const_cast<uchar *>(u);
    planes.plane[2] = const_cast<uchar *>(v);
    planes.i_stride[0] = yStride;
    planes.i_stride[1] = uStride;
    planes.i_stride[2] = vStride;
    const bool encoded = mfEncodeInput(frameType, coded, codedSize);
    planes = own;
    return encoded;
}

bool H264VideoEncoder::mfEncodeInput(int *frameType, const uchar **coded, int *codedSize)
{
    mvPictureIn.i_type = X264_TYPE_AUTO;
    if (mvForceIntraFrames && mvForcedIntraCount < 5) {
        mvPictureIn.i_type = X264_TYPE_I;
        ++mvForcedIntraCount;
    }
    if (!mfEncodeWithStatistics(coded, codedSize))
        return false;
    switch (mvPictureOut.i_type) {
    case X264_TYPE_IDR:
    case X264_TYPE_I:
        *frameType = 1;
        break;
    case X264_TYPE_P:
        *frameType = 3;
        break;
    case X264_TYPE_B:
    case X264_TYPE_BREF:
        *frameType = 2;
        break;
    default:
        break;
    }
    return true;
}

bool H264VideoEncoder::Encode(const uchar *bgra, uchar *out, int outRoom, int *outSize, int width, int height,
                              int *frameType)
{
    *outSize = 0;
    const uchar *coded = nullptr;
    int codedSize = 0;
    return EncodePicture(bgra, width, height, frameType, &coded, &codedSize) &&
           mfCopyOut(coded, codedSize, out, outRoom, outSize);
}

bool H264VideoEncoder::EncodeConvertedPicture(const uchar *i420, int width, int height, int *frameType,
                                              const uchar **coded, int *codedSize)
{
    *coded = nullptr;
    *codedSize = 0;
    if (!i420 || width <= 0 || height <= 0)
        return false;
    const size_t luma = size_t(width) * size_t(height);
    return EncodeI420Picture(i420, width, i420 + luma, width / 2, i420 + luma + luma / 4, width / 2, width,
                             height, frameType, coded, codedSize);
}

bool H264VideoEncoder::EncodeConverted(const uchar *i420, uchar *out, int outRoom, int *outSize, int width,
                                       int height, int *frameType)
{
    *outSize = 0;
    const uchar *coded = nullptr;
    int codedSize = 0;
    return EncodeConvertedPicture(i420, width, height, frameType, &coded, &codedSize) &&
           mfCopyOut(coded, codedSize, out, outRoom, outSize);
}

bool H264VideoEncoder::mfCopyOut(const uchar *coded, int codedSize, uchar *out, int outRoom, int *outSize)
{
    if (codedSize > outRoom || (codedSize > 0 && !out)) {
        gfLog(gLogWarn,
              QStringLiteral("H264: The coded picture of %1 bytes does not fit into %2 bytes; it is dropped.")
                  .arg(codedSize)
                  .arg(outRoom));
        return false;
    }
    if (codedSize > 0)
        std::memcpy(out, coded, size_t(codedSize));
    *outSize = codedSize;
    return true;
}

bool H264VideoEncoder::mfEncodeWithStatistics(const uchar **coded, int *codedSize)
{
    if (mvStatisticsEnabled)
        mvPictureTimer.start();
    int nalCount = 0;
    const int bytes = mvApi->encoder_encode(mvEncoder, &mvNals, &nalCount, &mvPictureIn, &mvPictureOut);
    if (bytes < 0) {
        mvLogger->Log("H264: x264_encoder_encode failed.");
        return false;
    }
    if (bytes > 0) {
        // x264 hands out the NAL units of one picture back to back.
        *coded = mvNals[0].p_payload;
        *codedSize = bytes;
    }
    if (mvStatisticsEnabled)
        mfAccountStatistics(bytes);
    return true;
}

void H264VideoEncoder::mfAccountStatistics(int codedSize)
{
    if (mvStatisticsWindow.elapsed() <= 5000) {
        mvTotalBytes += codedSize;
        for (int i = 0; i < 3; ++i)
            mvPsnrSum[i] += float(mvPictureOut.prop.f_psnr[i]);
        const int t = int(mvPictureTimer.elapsed());
        mvMinTime = qMin(mvMinTime, t);
        mvSumTime += t;
        mvMaxTime = qMax(mvMaxTime, t);
        ++mvPictureCount;
        return;
    }
    const int c = mvPictureCount;
    if (c > 0) {
        mvLogger->Log(
            "H264: Encoding statistics Avg-PSNR-Y=%0.2f, Avg-PSNR-Cb=%0.2f, Avg-PSNR-Cr=%0.2f, TotalBytes=%d",
            double(mvPsnrSum[0] / c), double(mvPsnrSum[1] / c), double(mvPsnrSum[2] / c), mvTotalBytes);
        mvLogger->Log("Encoding inter frame time statistics: Min=%d, Avg= %d, Max=%d", mvMinTime,
                      mvSumTime / c, mvMaxTime);
    } else {
        mvLogger->Log(
            "Encoding inter frame time statistics: No frame has been detected. Perhaps there was no "
            "change on the content.");
    }
    mvStatisticsWindow.restart();
    mfResetStatistics();
}

void H264VideoEncoder::mfResetStatistics()
{
    mvTotalBytes = 0;
    mvPsnrSum[0] = mvPsnrSum[1] = mvPsnrSum[2] = 0;
    mvPictureCount = 0;
    mvMinTime = 9999;
    mvSumTime = 0;
    mvMaxTime = 0;
}
