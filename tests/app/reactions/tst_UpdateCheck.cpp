#include "ButtonUpdateCheck.h"
#include "ButtonVolume.h"
#include "CapturingLogSink.h"
#include "TempDir.h"
#include "platform/linux/SysfsVolumeLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QtTest>

namespace {

const QString kClientVersion = QStringLiteral("02.07.02.0002");
// Characters that would end the link's attribute or start markup, and a blank.
const QString kAwkwardFolder = QStringLiteral("it's \"<b>&amp; q");

} // namespace

class UpdateCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void versionFromFile_data();
    void versionFromFile();
    void checkOutcome_data();
    void checkOutcome();
    void runningFromButtonReadsNoVersion();
    void folderUrlKeepsMarkupOut();

private:
    std::unique_ptr<TempDir> mvTemp;
    std::unique_ptr<ButtonVolume> mvVolume;
    CapturingLogSink *mvSink = nullptr;
};

void UpdateCheckTest::init()
{
    mvTemp = std::make_unique<TempDir>();
    const QString root = mvTemp->file(kAwkwardFolder);
    QVERIFY(QDir().mkpath(root));
    mvVolume = std::make_unique<ButtonVolume>(root);
    mvSink = CapturingLogSink::attach(0);
}

void UpdateCheckTest::cleanup()
{
    mvSink->detach();
    mvVolume.reset();
    mvTemp.reset();
}

void UpdateCheckTest::versionFromFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("version");
    QTest::newRow("line break and blanks") << QByteArray("02.07.02.0002\n  ") << kClientVersion;
    QTest::newRow("surrounding blanks, CR LF") << QByteArray("  02.07.02.0002 \r\nnext") << kClientVersion;
    QTest::newRow("cut at NUL") << QByteArray("02.07.02.0002\0junk", 18) << kClientVersion;
    QTest::newRow("blank before NUL stays")
        << QByteArray("02.07.02.0002 \0", 15) << QStringLiteral("02.07.02.0002 ");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("second line ignored") << QByteArray("\n02.07.02.0002") << QString();
}

void UpdateCheckTest::versionFromFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, version);
    QCOMPARE(ButtonUpdateCheck::gfVersionFromFile(content), version);
}

void UpdateCheckTest::checkOutcome_data()
{
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<QByteArray>("versionFile");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("logged");
    QTest::newRow("same version") << true << QByteArray("02.07.02.0002\n  ") << false
                                  << "but version is same. Running version: <<02.07.02.0002>>, Button "
                                     "version: <<02.07.02.0002>>";
    QTest::newRow("other version") << true << QByteArray("02.07.02.0003") << true
                                   << "Version is different. Running version: <<02.07.02.0002>>, Button "
                                      "version: <<02.07.02.0003>>";
    QTest::newRow("without leading zeros")
        << true << QByteArray("2.7.2.2") << true << "Button version: <<2.7.2.2>>";
    QTest::newRow("no version file") << true << QByteArray() << true
                                     << "Could not read .version file from Button. Used path was ";
    QTest::newRow("no Button") << false << QByteArray() << false
                               << "Checking if running exe is same as exe on Button. The Button is not "
                                  "plugged in.";
}

void UpdateCheckTest::checkOutcome()
{
    QFETCH(bool, inserted);
    QFETCH(QByteArray, versionFile);
    QFETCH(bool, update);
    QFETCH(QString, logged);
    if (inserted) {
        ButtonVolume::Options options;
        options.version = versionFile;
        QVERIFY(mvVolume->insert(options));
    }
    platform::SysfsVolumeLookup lookup(mvVolume->root());
    const auto outcome =
        ButtonUpdateCheck::gfCheck(lookup, QCoreApplication::applicationFilePath(), kClientVersion);
    QCOMPARE(outcome.updateAvailable, update);
    QCOMPARE(outcome.folder, update ? mvVolume->mountPoint() : QString());
    QVERIFY2(mvSink->contains(logged), qPrintable(mvSink->messages().join('\n')));
}

// The Button's program is this very file (through a link): no ".version" is read, even a
// different one.
void UpdateCheckTest::runningFromButtonReadsNoVersion()
{
    ButtonVolume::Options options;
    options.version = "01.00.00.0000";
    QVERIFY(mvVolume->insert(options));
    QVERIFY(QFile::remove(mvVolume->programPath()));
    QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), mvVolume->programPath()));
    platform::SysfsVolumeLookup lookup(mvVolume->root());
    const auto outcome =
        ButtonUpdateCheck::gfCheck(lookup, QCoreApplication::applicationFilePath(), kClientVersion);
    QVERIFY(!outcome.updateAvailable);
    QVERIFY(mvSink->contains(QStringLiteral("Application is run from Button.")));
    QVERIFY(!mvSink->contains(QStringLiteral("Reading version number file from Button.")));
}

void UpdateCheckTest::folderUrlKeepsMarkupOut()
{
    const QString folder = mvTemp->file(kAwkwardFolder + QStringLiteral("/media/\u00e9t\u00e9"));
    const QString url = ButtonUpdateCheck::gfFolderUrl(folder);
    QVERIFY(url.startsWith(QLatin1String("file:///")));
    for (const char *unsafe : {"'", "\"", "<", ">", "&", " "})
        QVERIFY2(!url.contains(QLatin1String(unsafe)), unsafe);
    QCOMPARE(QUrl(url).toLocalFile(), folder);
}

QTEST_GUILESS_MAIN(UpdateCheckTest)
#include "tst_UpdateCheck.moc"
