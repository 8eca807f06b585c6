/*
 * Builds pairs of random frames with known changes, runs gfFindDifferences on each pair and lets a
 * Python script judge the regions it reports. Each case leaves two raw frame files in a temporary
 * directory and one manifest line naming the case, its geometry and its rectangles. The script
 * starts only after the manifest is closed, and its exit code decides the test.
 */
#include "TVKImageHelpers.h"
#include "TempDir.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QTextStream>

#include <cstring>
#include <vector>

// Checks the change detector against Pillow: every pixel Pillow sees changed must lie in the region.
class TestChangeDetectionPillow : public QObject
{
    Q_OBJECT
private slots:
    void regionsCoverPillowsDifference()
    {
        TempDir dir;
        QVERIFY(dir.isValid());
        QFile manifest(dir.file(QStringLiteral("manifest.txt")));
        QVERIFY(manifest.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&manifest);

        struct Geometry
        {
            int width, height, bytesPerPixel;
        };
        const Geometry geometries[] = {{1920, 1080, 4}, {1000, 700, 4}, {1001, 333, 3}, {77, 45, 3},
                                       {640, 480, 3},   {33, 31, 4},    {1, 1, 4},      {5, 200, 3}};
        QRandomGenerator random(2024);
        int index = 0;
        for (const Geometry &g : geometries) {
            for (int trial = 0; trial < 3; ++trial, ++index) {
                // The very first case has no changes, to pin the empty region; the others get 1 to
                // 11, as the upper bound is exclusive.
                const int changes = trial == 0 && index == 0 ? 0 : random.bounded(1, 12);
                const QString name = QStringLiteral("case%1").arg(index, 2, 10, QLatin1Char('0'));
                QRegion region;
                out << name << ' '
                    << writeCase(dir, name, g.width, g.height, g.bytesPerPixel, changes, random, region)
                    << '\n';
                QCOMPARE(region.isEmpty(), changes == 0);
            }
        }
        // Closing the file flushes the text stream attached to it, so the script finds the last
        // lines too.
        manifest.close();

        QProcess python;
        // With the channels merged, Python error text lands in the report, which is printed before
        // the exit checks can end the test.
        python.setProcessChannelMode(QProcess::MergedChannels);
        python.start(QStringLiteral(LUMI_PYTHON), {QStringLiteral(LUMI_CHECK_SCRIPT), manifest.fileName()});
        QVERIFY2(python.waitForStarted(), qPrintable(python.errorString()));
        QVERIFY(python.waitForFinished(120000));
        const QByteArray report = python.readAll();
        qInfo().noquote() << "\n" << report;
        QCOMPARE(python.exitStatus(), QProcess::NormalExit);
        QCOMPARE(python.exitCode(), 0);
    }

private:
    // Writes both frames, finds their differences into region and answers the manifest fields after the name.
    QString writeCase(const TempDir &dir, const QString &name, int width, int height, int bytesPerPixel,
                      int changes, QRandomGenerator &random, QRegion &region)
    {
        const int rowLength = width * bytesPerPixel;
        // Rows of 3-byte pixels are padded to a multiple of four: 77 pixels take 231 bytes and get
        // 232.
        const int bytesPerLine = bytesPerPixel == 4 ? rowLength : (rowLength + 3) / 4 * 4;
        // Rounding up to whole 32-bit words keeps the copy below from reading past the noise.
        std::vector<quint32> noise((size_t(bytesPerLine) * height + 3) / 4);
        random.fillRange(noise.data(), qsizetype(noise.size()));
        QByteArray previous(bytesPerLine * height, '\0');
        std::memcpy(previous.data(), noise.data(), size_t(previous.size()));
        QByteArray current = previous;
        char *bytes = current.data();
        for (int i = 0; i < changes; ++i) {
            // A single byte somewhere (edges included), or a small patch.
            const int x = random.bounded(2) ? random.bounded(width) : width - 1;
            const int y = random.bounded(2) ? random.bounded(height) : height - 1;
            // One time in three the patch is 1 to 79 pixels wide, cut at the right edge; otherwise
            // it is one pixel wide. The height is chosen the same way.
            const int w = random.bounded(3) == 0 ? qMin(width - x, random.bounded(1, 80)) : 1;
            const int h = random.bounded(3) == 0 ? qMin(height - y, random.bounded(1, 80)) : 1;
            const int byte = random.bounded(bytesPerPixel);
            // The XOR value is 1 to 255, never 0, so each step really alters the byte it hits.
            for (int row = y; row < y + h; ++row) {
                for (int column = x; column < x + w; ++column)
                    bytes[row * bytesPerLine + column * bytesPerPixel + byte] ^=
                        char(1 + random.bounded(255));
            }
        }
        dir.write(name + QStringLiteral(".previous"), previous);
        dir.write(name + QStringLiteral(".current"), current);

        region = gfFindDifferences(32, reinterpret_cast<const uchar *>(previous.constData()),
                                   reinterpret_cast<const uchar *>(current.constData()), width, height,
                                   bytesPerPixel);
        QStringList fields{QString::number(width), QString::number(height), QString::number(bytesPerPixel),
                           QString::number(bytesPerLine)};
        for (const QRect &r : region)
            fields << QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        return fields.join(' ');
    }
};

QTEST_GUILESS_MAIN(TestChangeDetectionPillow)
#include "tst_ChangeDetectionPillow.moc"
