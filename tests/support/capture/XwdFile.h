#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QtEndian>

// Reads the screen through xwd, a client we did not write, as a Format_RGB32 image of the 32-bit
// pixels exactly as the server gave them. Null when xwd fails or the dump is not 32 bits per pixel.
inline QImage xwdRootSnapshot()
{
    QProcess xwd;
    xwd.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
    if (!xwd.waitForFinished(30000) || xwd.exitCode() != 0)
        return QImage();
    const QByteArray dump = xwd.readAllStandardOutput();
    if (dump.size() < 100)
        return QImage();
    auto field = [&dump](int index) { return qFromBigEndian<quint32>(dump.constData() + 4 * index); };
    const quint32 headerSize = field(0);
    const quint32 width = field(4);
    const quint32 height = field(5);
    const quint32 byteOrder = field(7);
    const quint32 bitsPerPixel = field(11);
    const quint32 bytesPerLine = field(12);
    const quint32 colours = field(19);
    const qint64 start = headerSize + 12LL * colours;
    if (bitsPerPixel != 32 || dump.size() < start + qint64(bytesPerLine) * height)
        return QImage();
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const uchar *row =
            reinterpret_cast<const uchar *>(dump.constData()) + start + qint64(y) * bytesPerLine;
        auto *out = reinterpret_cast<quint32 *>(image.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x)
            out[x] = byteOrder == 0 ? qFromLittleEndian<quint32>(row + 4 * x)
                                    : qFromBigEndian<quint32>(row + 4 * x);
    }
    return image;
}
