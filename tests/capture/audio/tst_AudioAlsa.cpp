#include "ICLoggerModel.h"
#include "TVKAudioGrabberThread.h"
#include "TVKTimestampProvider.h"
#include "TempDir.h"
#include "platform/linux/AlsaAudioInput.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

class AudioReceiver : public QObject
{
    Q_OBJECT
public:
    QList<QByteArray> mvPackets;
public slots:
    void mpOnAudioDataAvailable(QByteArray aByteArray) { mvPackets << aByteArray; }
};

// Records through ALSA without a sound card: a file PCM over the null device plays a sine file
// into the capture side byte for byte.
class TestAudioAlsa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(mvHome.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty(), "sox is not installed");
        mvSine = mvHome.file(QStringLiteral("sine.raw"));
        QCOMPARE(QProcess::execute(QStringLiteral("sox"),
                                   {"-n", "-r", "22050", "-c", "2", "-b", "16", "-e", "signed", "-L", "-t",
                                    "raw", mvSine, "synth", "2", "sine", "1000"}),
                 0);
        mvHome.write(QStringLiteral(".asoundrc"), QStringLiteral("pcm.lumitest {\n"
                                                                 "    type file\n"
                                                                 "    slave.pcm \"null\"\n"
                                                                 "    file \"/dev/null\"\n"
                                                                 "    infile \"%1\"\n"
                                                                 "    format \"raw\"\n"
                                                                 "}\n")
                                                      .arg(mvSine)
                                                      .toUtf8());
        // ALSA reads the user's configuration from HOME on first use.
        qputenv("HOME", QFile::encodeName(mvHome.path()));
        platform::setAudioInputFactory([] { return std::make_unique<platform::AlsaAudioInput>("lumitest"); });
    }

    void cleanupTestCase() { platform::setAudioInputFactory({}); }

    void recordsTheDevicesBytes()
    {
        {
            platform::AlsaAudioInput probe(QStringLiteral("lumitest"));
            const int code = probe.open(0, {22050, 2, 16, 735}, {});
            if (code != 0)
                QSKIP(qPrintable(
                    QStringLiteral("ALSA cannot open the test PCM: %1").arg(platform::audioErrorText(code))));
            QCOMPARE(probe.close(), 0);
        }
        QFile sineFile(mvSine);
        QVERIFY(sineFile.open(QIODevice::ReadOnly));
        const QByteArray sine = sineFile.readAll();
        const int packetsOfSine = sine.size() / 2940;

        AudioReceiver receiver;
        TVKTimestampProxy proxy(nullptr);
        {
            TVKAudioGrabberThread thread(&receiver, &proxy);
            thread.mpStartRecording();
            QTRY_VERIFY_WITH_TIMEOUT(receiver.mvPackets.size() >= packetsOfSine, 20000);
            thread.mpStopRecording();
        }

        QByteArray recorded;
        for (int i = 0; i < packetsOfSine; ++i) {
            const QByteArray &packet = receiver.mvPackets[i];
            QCOMPARE(packet.size(), 16 + 2940);
            QCOMPARE(packet[0], '\1');
            QCOMPARE(packet[15], '\0');
            recorded += packet.mid(16);
        }
        QCOMPARE(recorded.size(), sine.size());
        QVERIFY2(recorded == sine, "recorded PCM differs from the device's bytes");

        const QString rec = mvHome.write(QStringLiteral("rec.raw"), recorded);
        QProcess sox;
        sox.start(QStringLiteral("sox"), {"-t", "raw", "-r", "22050", "-c", "2", "-b", "16", "-e", "signed",
                                          "-L", rec, "-n", "remix", "1", "stat"});
        QVERIFY(sox.waitForFinished(30000));
        const QString stat = QString::fromLocal8Bit(sox.readAllStandardError());
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("Rough\\s+frequency:\\s+(\\d+)")).match(stat);
        QVERIFY2(match.hasMatch(), qPrintable(stat));
        QVERIFY2(qAbs(match.captured(1).toInt() - 1000) <= 20, qPrintable(stat));
    }

private:
    TempDir mvHome;
    QString mvSine;
};

QTEST_GUILESS_MAIN(TestAudioAlsa)
#include "tst_AudioAlsa.moc"
