/*
 * Shrinks a generated 1920x1080 picture to 1280x720 with gfRescaleRGB32, once per interpolation
 * value, then lets a Python script judge the results. Source and results reach the script as raw
 * pixels in files of a temporary folder. Raw files carry no sizes, so both sizes go along on the
 * command line, and the script's exit code decides the test.
 */
#include "TVKRescaler.h"
#include "TempDir.h"

#include <QProcess>
#include <QTest>

#include <cmath>

// Checks the rescaler against Pillow's filters of the same kinds on a smooth picture.
class TestRescalerPillow : public QObject
{
    Q_OBJECT
private slots:
    void closeToPillow()
    {
        const int sourceWidth = 1920, sourceHeight = 1080, width = 1280, height = 720;
        TempDir dir;
        QVERIFY(dir.isValid());
        QByteArray source(sourceWidth * sourceHeight * 4, '\0');
        uchar *pixel = reinterpret_cast<uchar *>(source.data());
        for (int y = 0; y < sourceHeight; ++y) {
            for (int x = 0; x < sourceWidth; ++x, pixel += 4) {
                pixel[0] = uchar(x * 255 / (sourceWidth - 1));
                // 127.5 plus or minus 120 stays between 7.5 and 247.5, so the conversion to uchar
                // can't wrap.
                pixel[1] = uchar(127.5 + 120 * std::sin(x * 0.011 + y * 0.007));
                pixel[2] = uchar(127.5 + 120 * std::cos(y * 0.013) * std::sin(x * 0.004));
                pixel[3] = 255;
            }
        }
        dir.write(QStringLiteral("source.bgra"), source);
        for (int interpolation : {1, 2, 4, 8, 16}) {
            QByteArray result(width * height * 4, '\0');
            QCOMPARE(gfRescaleRGB32(reinterpret_cast<const uchar *>(source.constData()), sourceWidth,
                                    sourceHeight, reinterpret_cast<uchar *>(result.data()), width, height,
                                    interpolation),
                     0);
            // The interpolation value names the file, such as 4.bgra, which keeps the five results
            // apart.
            dir.write(QStringLiteral("%1.bgra").arg(interpolation), result);
        }

        QProcess python;
        python.setProcessChannelMode(QProcess::MergedChannels);
        python.start(QStringLiteral(LUMI_PYTHON),
                     {QStringLiteral(LUMI_CHECK_SCRIPT), dir.path(), QString::number(sourceWidth),
                      QString::number(sourceHeight), QString::number(width), QString::number(height)});
        QVERIFY2(python.waitForStarted(), qPrintable(python.errorString()));
        QVERIFY(python.waitForFinished(120000));
        // Printed before the exit checks, because a failing QCOMPARE returns at once and the
        // script's report would be lost.
        qInfo().noquote() << "\n" << python.readAll();
        QCOMPARE(python.exitStatus(), QProcess::NormalExit);
        QCOMPARE(python.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRescalerPillow)
#include "tst_RescalerPillow.moc"
