#include "TVKH264Codec.h"

#include "H264VideoEncoder.h"
#include "ICLoggerModel.h"
#include "TVKScreenGrabberImage.h"

#include <QDataStream>

#include <cstdlib>
#include <cstring>

TVKH264Codec::TVKH264Codec(size_t frameBufferBytes) : TVKCodec(QStringLiteral("TVKH264Codec"))
{
    mvFrameBuffer = static_cast<uchar *>(std::malloc(frameBufferBytes));
    if (!mvFrameBuffer) {
        gfLog(gLogError, QStringLiteral("H264: Error in memory allocation-Framebuffer."));
        return;
    }
    mvFrameBufferBytes = frameBufferBytes;
    mvEncoder.reset(new H264VideoEncoder);
    mvEncoder->SetLogger(new H264VideoEncoderLogger2ICLogger);
    mvOutput = new QByteArray;
    mvOwnsOutput = true;
}

TVKH264Codec::~TVKH264Codec()
{
    std::free(mvFrameBuffer);
    if (mvOwnsOutput)
        delete mvOutput;
    if (mvEncoder)
        mvEncoder->Close();
}

void TVKH264Codec::mpSetOutput(QByteArray *output)
{
    if (output) {
        if (mvOwnsOutput)
            delete mvOutput;
        mvOutput = output;
        mvOwnsOutput = false;
    } else {
        if (mvOwnsOutput)
            delete mvOutput;
        mvOutput = new QByteArray;
        mvOwnsOutput = true;
    }
}

void TVKH264Codec::mfApplyRequests(int width, int height)
{
    if (mvEncoderResetRequested) {
        mvEncoder->Reset();
        mvEncoderResetRequested = false;
    }
    if (mvBitrateChanged) {
        mvBitrateChanged = false;
        mvEncoder->SetBitrate(static_cast<unsigned>(mvBitrate));
    }
    if ((width != mvWidth || height != mvHeight) && (mvWidth != 0 || mvHeight != 0))
        mvEncoder->Close();
    if (mvEncoderSettings.mvStatisticsEnabled != mvAppliedStatistics) {
        mvAppliedStatistics = mvEncoderSettings.mvStatisticsEnabled;
        mvEncoder->SetStatisticsEnabled(mvAppliedStatistics);
    }
    if (mvEncoderSettings.mvOpenCLEnabled != mvAppliedOpenCL) {
        mvAppliedOpenCL = mvEncoderSettings.mvOpenCLEnabled;
        mvEncoder->SetOpenCLEnabled(mvAppliedOpenCL);
    }
}

bool TVKH264Codec::mfEnsureRoom(size_t bytes)
{
    if (bytes <= mvFrameBufferBytes)
        return true;
    auto *larger = static_cast<uchar *>(std::realloc(mvFrameBuffer, bytes));
    if (!larger) {
        gfLog(gLogWarn,
              QStringLiteral("H264: Could not grow the frame buffer to %1 bytes; the picture is dropped.")
                  .arg(bytes));
        return false;
    }
    mvFrameBuffer = larger;
    mvFrameBufferBytes = bytes;
    return true;
}

bool TVKH264Codec::mfEncode(TVKScreenGrabberImage *image, int width, int height, const uchar *i420)
{
    if (!image || !image->mpGetBuffer() || image->mpGetBytesPerPixel() != 4 || width <= 0 || height <= 0 ||
        image->mpGetBytesPerLine() != width * 4 || image->mpGetHeight() < height) {
        gfLog(gLogWarn, QStringLiteral("H264: The image does not hold a %1 by %2 picture of 4-byte pixels.")
                            .arg(width)
                            .arg(height));
        return false;
    }
    const uchar *coded = nullptr;
    int codedSize = 0;
    int frameType = 0;
    if (i420) {
        if (!mvEncoder->EncodeConvertedPicture(i420, width, height, &frameType, &coded, &codedSize))
            return false;
    } else if (!mvEncoder->EncodePicture(image->mpGetBuffer(), width, height, &frameType, &coded,
                                         &codedSize)) {
        return false;
    }
    if (codedSize > 0 && !mfEnsureRoom(size_t(codedSize)))
        return false;
    if (codedSize > 0)
        std::memcpy(mvFrameBuffer, coded, size_t(codedSize));
    mvCodedSize = codedSize;
    return true;
}

void TVKH264Codec::mpEncodeImage(TVKScreenGrabberImage *image, int width, int height, const uchar *i420)
{
    mvCodedSize = 0;
    if (!mvOutput) {
        gfLog(gLogWarn, QStringLiteral("H264: No output for the frame."));
        return;
    }
    if (mvEncoder && mvFrameBuffer) {
        mfApplyRequests(width, height);
        mpSetSize(width, height);
        if (!mfEncode(image, width, height, i420))
            mvCodedSize = 0;
    } else {
        mpSetSize(width, height);
    }
    mvOutput->clear();
    gfWriteFrameHeader(mvOutput, mvFrameNumber, mvWidth, mvHeight);
    {
        QDataStream stream(mvOutput, QIODevice::WriteOnly | QIODevice::Append);
        stream.setVersion(QDataStream::Qt_4_0);
        stream << qint64(mvCodedSize);
    }
    if (mvCodedSize > 0)
        mvOutput->append(reinterpret_cast<const char *>(mvFrameBuffer), mvCodedSize);
}
