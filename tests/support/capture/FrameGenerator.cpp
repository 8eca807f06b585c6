/*
 * Draws two kinds of test picture, chosen by size and frame index, and copies a QImage into a
 * grabber image. The desktop picture is painted afresh on each call, and only its text numbers and
 * a thin bar depend on the index. The photo picture is a section cut from a wide panorama kept in
 * a static, so gradients and grain are computed only when that panorama has to be rebuilt.
 */
#include "FrameGenerator.h"

#include "TVKScreenGrabberImage.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cstring>

QImage gfDesktopFrame(int width, int height, int index)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(58, 110, 165));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QRect window(width / 16, height / 12, width * 3 / 4, height * 3 / 4);
    painter.fillRect(window, QColor(245, 245, 245));
    painter.fillRect(QRect(window.left(), window.top(), window.width(), 28), QColor(40, 60, 120));
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    painter.setFont(font);
    painter.drawText(window.left() + 8, window.top() + 20, QStringLiteral("Quarterly report - Editor"));
    painter.setPen(QColor(20, 20, 20));
    // The 40 pixels leave room for the title bar and a margin: at 640x480 the window is 480x360,
    // which gives 16 lines.
    const int lines = (window.height() - 40) / 20;
    for (int line = 0; line < lines; ++line) {
        // The frame index scrolls the text by one line every few frames, as a reader would.
        const int number = line + index / 4;
        // At index 8 the first line has number 2, item 14 and revision 2.
        painter.drawText(
            window.left() + 12, window.top() + 48 + line * 20,
            QStringLiteral("%1  The meeting room display shows item %2 of the agenda, revision %3.")
                .arg(number, 4)
                .arg(number * 7 % 101)
                .arg(number % 13));
    }
    // The bar steps 9 pixels a frame and wraps inside the window: at width 640 the range is 456,
    // so index 51 gives offset 459 % 456 = 3. The picture must be wider than 33 pixels to keep
    // that divisor positive.
    painter.fillRect(
        QRect(window.left() + 12 + (index * 9) % (window.width() - 24), window.bottom() - 30, 2, 18),
        Qt::black);
    painter.fillRect(QRect(0, height - 32, width, 32), QColor(30, 30, 30));
    return image;
}

namespace {
// Soft gradients, shapes and grain, so that no two pixels in a row repeat exactly.
QImage photoPanorama(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(250, 190, 120));
    sky.setColorAt(0.5, QColor(120, 170, 220));
    sky.setColorAt(1, QColor(30, 60, 40));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < width / 80; ++i) {
        // Multiples of i taken modulo the size scatter the blobs, yet put them in the same places
        // for the same size.
        const QPointF centre((i * 211) % width, (i * 137) % height);
        const int radius = 60 + (i % 12) * 9;
        QRadialGradient blob(centre, radius);
        blob.setColorAt(0, QColor((i * 53) % 256, (i * 97) % 256, (i * 31) % 256, 220));
        blob.setColorAt(1, QColor(0, 0, 0, 0));
        painter.setBrush(blob);
        painter.drawEllipse(centre, radius, radius);
    }
    // The painter has to finish before the loop below writes to the pixels directly.
    painter.end();
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps, so the fixed seed gives the same sequence for each
            // panorama. The high bits are used because the low bits of such a generator repeat
            // quickly. The grain is -4 to 4, the same for all three channels, and clamped: 253
            // plus 4 becomes 255.
            seed = seed * 1103515245u + 12345u;
            const int grain = int((seed >> 16) % 9) - 4;
            const QRgb p = row[x];
            row[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255),
                          qBound(0, qBlue(p) + grain, 255));
        }
    }
    return image;
}
} // namespace

QImage gfPhotoFrame(int width, int height, int index)
{
    // The picture pans by 6 pixels a frame across one panorama made once per size.
    static constexpr int kStep = 6;
    static QImage panorama;
    // Room for at least 300 steps avoids rebuilding as the index climbs: width 640 needs 640 + 6 *
    // 300 = 2440 pixels, and index 10 is cut from x = 60.
    const int needed = width + kStep * qMax(index, 300);
    if (panorama.height() != height || panorama.width() < needed)
        panorama = photoPanorama(needed, height);
    return panorama.copy(kStep * index, 0, width, height);
}

void gfFillScreenGrabberImage(TVKScreenGrabberImage &target, const QImage &source)
{
    target.mpSetProperties(source.width(), source.height(), source.format());
    // Row padding can differ between the two images, so each row copies only as many bytes as both
    // have.
    const int rowBytes = qMin(target.mpGetBytesPerLine(), int(source.bytesPerLine()));
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(target.mpGetScanLine(y), source.constScanLine(y), size_t(rowBytes));
}
