/*
 * Codes pictures as JPEG through a QImage: Init sizes the work picture, and Encode fills it, saves
 * it into a memory buffer and copies the result to the caller if it fits.
 */
#include "JpegEncoder.h"

#include "ICLoggerModel.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>

void JpegEncoder::Init(int width, int height)
{
    mvWidth = width;
    mvHeight = height;
    // Four bytes per pixel leave no row padding, so Encode can fill the picture with one copy. A
    // size of 0 gives a null image.
    mvImage = QImage(width, height, QImage::Format_RGB32);
}

bool JpegEncoder::Encode(const uchar *bgra, uchar *out, int outRoom, int *outSize, int width, int height,
                         int *frameType)
{
    *outSize = 0;
    if (frameType)
        *frameType = 0;
    if (mvImage.isNull())
        return true;
    // Computed in qsizetype to avoid int overflow, with negative sizes counted as 0. After
    // Init(100, 50), a 200 x 50 input offers 40000 bytes, but 20000 are copied.
    const qsizetype given = qsizetype(std::max(width, 0)) * std::max(height, 0) * 4;
    std::memcpy(mvImage.bits(), bgra, static_cast<size_t>(std::min<qsizetype>(given, mvImage.sizeInBytes())));
    mvOutput.clear();
    QBuffer device(&mvOutput);
    device.open(QIODevice::WriteOnly);
    mvImage.save(&device, "JPEG", 80);
    if (mvOutput.size() > outRoom) {
        gfLog(gLogWarn, QStringLiteral("JpegEncoder: picture of %1 bytes does not fit into %2 bytes")
                            .arg(mvOutput.size())
                            .arg(outRoom));
        return false;
    }
    std::memcpy(out, mvOutput.constData(), static_cast<size_t>(mvOutput.size()));
    *outSize = mvOutput.size();
    return true;
}

void JpegEncoder::SetLogger(H264VideoEncoderLogger *logger)
{
    delete logger; // the interface hands over ownership; JPEG coding logs nothing of its own
}
