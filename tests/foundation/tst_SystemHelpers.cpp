/*
 * Tests version comparison, the search for a Button's volume and the lookup of the user's name.
 * The search runs on a device tree that ButtonVolume builds in a temporary folder. The name lookup
 * runs on a fake source with its log captured, and once against the system's own account database.
 * The current folder and the USERNAME variable belong to the whole process, so the tests that
 * change them put them back.
 */
#include "ButtonVolume.h"
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "TVKSystemHelpers.h"
#include "TempDir.h"
#include "platform/fake/FakeUserNameSource.h"
#include "platform/linux/SysfsVolumeLookup.h"

#include <QDir>
#include <QProcess>
#include <QTest>

namespace {

const QString kFile = QStringLiteral("Lumicaster_for_Windows.exe");

// Restores an environment variable when it goes.
class EnvironmentVariable
{
public:
    // A null value removes the variable for the object's lifetime. The old state is read in the
    // initialisers, before the body changes it.
    EnvironmentVariable(const char *name, const QByteArray *value)
        : mvName(name), mvHad(qEnvironmentVariableIsSet(name)), mvOld(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // mvHad tells a variable that was set but empty from one that was absent, so an absent one is
    // removed again and not left behind as empty.
    ~EnvironmentVariable()
    {
        if (mvHad)
            qputenv(mvName, mvOld);
        else
            qunsetenv(mvName);
    }

private:
    const char *mvName;
    bool mvHad;
    QByteArray mvOld;
};

} // namespace

class TestSystemHelpers : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void versions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("atLeast");
        QTest::newRow("1.1.9") << "1.1.9"
                               << "1.1.0" << true;
        QTest::newRow("1.2.0") << "1.2.0"
                               << "1.1.0" << true;
        QTest::newRow("2.0.0") << "2.0.0"
                               << "1.1.0" << true;
        QTest::newRow("equal") << "1.1.0"
                               << "1.1.0" << true;
        QTest::newRow("1.0.9") << "1.0.9"
                               << "1.1.0" << false;
        QTest::newRow("0.9.9") << "0.9.9"
                               << "1.1.0" << false;
        // The numbers present match the minimum, yet false is expected: two parts are refused, and
        // so are four in the next row.
        QTest::newRow("two parts") << "1.1"
                                   << "1.1.0" << false;
        QTest::newRow("four parts") << "1.1.0.0"
                                    << "1.1.0" << false;
        // Splits into 1, empty and 0, and the empty part counts as 0. Dropping it would leave two
        // parts and turn the answer to false.
        QTest::newRow("empty part kept") << "1..0"
                                         << "1.0.0" << true;
        QTest::newRow("not a number is 0") << "1.x.0"
                                           << "1.1.0" << false;
        QTest::newRow("not a number is 0, minimum") << "1.0.0"
                                                    << "1.beta.0" << true;
        // 0 against 5 in the third part would fail if it were compared; equal first and second
        // parts are enough.
        QTest::newRow("third part not compared") << "1.1.0"
                                                 << "1.1.5" << true;
    }

    void versions()
    {
        QFETCH(QString, version);
        QFETCH(QString, minimum);
        QFETCH(bool, atLeast);
        QCOMPARE(gfIsVersionAtLeast(version, minimum), atLeast);
    }

    void detectDevice_data()
    {
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<bool>("fileOnVolume");
        QTest::addColumn<bool>("usbPresent");
        QTest::addColumn<bool>("padded");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("fileInCurrentFolder");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("path"); // "volume" for the file on the volume
        QTest::newRow("volume with the file")
            << true << true << false << false << false << false << true << "volume";
        // A mounted volume without the program is a miss even with the USB device present; the
        // device counts when no volume is mounted, as in the next row.
        QTest::newRow("volume without the file")
            << true << false << true << false << false << false << false << "";
        QTest::newRow("no volume, Button plugged in")
            << false << false << true << false << false << false << true << "";
        QTest::newRow("no volume, no Button")
            << false << false << false << false << false << false << false << "";
        // The flag replaces the USB fallback with a look in the current folder, and the answer is
        // the bare file name. In the next row the plugged-in device alone is no longer enough.
        QTest::newRow("flag, no volume, file here")
            << false << false << true << false << true << true << true << kFile;
        QTest::newRow("flag, no volume, no file here")
            << false << false << true << false << true << false << false << "";
        QTest::newRow("flag, volume with the file")
            << true << true << false << false << true << true << true << "volume";
        QTest::newRow("padded texts in another case")
            << true << true << false << true << false << false << true << "volume";
    }

    void detectDevice()
    {
        QFETCH(bool, mounted);
        QFETCH(bool, fileOnVolume);
        QFETCH(bool, usbPresent);
        QFETCH(bool, padded);
        QFETCH(bool, flag);
        QFETCH(bool, fileInCurrentFolder);
        QFETCH(bool, found);
        QFETCH(QString, path);
        TempDir tree;
        ButtonVolume volume(tree.path());
        ButtonVolume::Options options;
        // Lower case here, while the call below asks for 009F, so the match has to ignore case.
        options.productId = QStringLiteral("009f");
        options.mounted = mounted;
        options.program = fileOnVolume;
        options.usbDevice = usbPresent;
        options.padded = padded;
        QVERIFY(volume.insert(options));
        TempDir here;
        if (fileInCurrentFolder)
            here.write(kFile, "program");
        const QString previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(here.path()));

        const platform::SysfsVolumeLookup lookup(tree.path() + '/');
        // A marker that shows whether a miss leaves the caller's string alone.
        QString answer = QStringLiteral("untouched");
        const bool result =
            gpDetectDevice(lookup, QStringLiteral("Kavro"), QStringLiteral("0600"),
                           QStringLiteral("Lumicaster"), QStringLiteral("009F"), kFile, &answer, flag);
        // Restored before the checks, since a failing one returns at once, and before the
        // temporary folder is deleted while still current.
        QDir::setCurrent(previousFolder);
        QCOMPARE(result, found);
        if (!found)
            QCOMPARE(answer, QStringLiteral("untouched"));
        else if (path == QLatin1String("volume"))
            QCOMPARE(answer, volume.programPath());
        else
            QCOMPARE(answer, path);
    }

    void userName_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("logonName");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("logged");
        const QString ex = QStringLiteral("Username returned by GetUserNameEx: <<%1>>");
        const QString plain = QStringLiteral("Username returned by GetUserName: <<%1>>");
        const QString variable = QStringLiteral("Username in USERNAME environment variable: <<%1>>");
        QTest::newRow("display name") << "Ann Smith"
                                      << "ann"
                                      << "Ann Smith" << QStringList{ex.arg("Ann Smith")};
        // An empty answer is logged too before the next source is asked, so the number of lines
        // shows how far the lookup went.
        QTest::newRow("logon name") << ""
                                    << "ann"
                                    << "ann" << QStringList{ex.arg(""), plain.arg("ann")};
        QTest::newRow("environment") << ""
                                     << ""
                                     << "from-env"
                                     << QStringList{ex.arg(""), plain.arg(""), variable.arg("from-env")};
    }

    void userName()
    {
        QFETCH(QString, displayName);
        QFETCH(QString, logonName);
        QFETCH(QString, expected);
        QFETCH(QStringList, logged);
        const QByteArray value = "from-env";
        // Set for every row, so the first two rows also check that the variable isn't used once an
        // earlier source has answered.
        EnvironmentVariable variable("USERNAME", &value);
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        QCOMPARE(gfGetUserName(platform::FakeUserNameSource(displayName, logonName)), expected);
        // Waits for the count first, which allows for messages that reach the sink after the call
        // has returned.
        QTRY_COMPARE(sink->messages().size(), logged.size());
        QCOMPARE(sink->messages(), logged);
    }

    void userNameFromTheAccountDatabase()
    {
        // Removed so that the environment can't supply the expected name in place of the account
        // database.
        EnvironmentVariable variable("USERNAME", nullptr);
        QProcess id;
        id.start(QStringLiteral("id"), {QStringLiteral("-un")});
        QVERIFY(id.waitForFinished(10000));
        const QString account = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
        QProcess getent;
        getent.start(QStringLiteral("getent"), {QStringLiteral("passwd"), account});
        QVERIFY(getent.waitForFinished(10000));
        const QStringList fields =
            QString::fromLocal8Bit(getent.readAllStandardOutput()).trimmed().split(':');
        // A passwd line has seven fields separated by colons. An unknown account gives empty
        // output, which splits into one field, so this check also guards the indexes below.
        QCOMPARE(fields.size(), 7);
        // The fifth field can hold more than the name, separated by commas: "Ann Smith,Room 1,,"
        // gives "Ann Smith". If nothing is left, the login name in field 0 is expected.
        const QString fullName = fields[4].section(',', 0, 0);
        QCOMPARE(gfGetUserName(), fullName.isEmpty() ? fields[0] : fullName);
    }
};

QTEST_GUILESS_MAIN(TestSystemHelpers)
#include "tst_SystemHelpers.moc"
