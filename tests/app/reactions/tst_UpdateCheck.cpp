/*
 * Tests the comparison of the version on a Button with the running one at three levels: parsing
 * the version bytes, the check run directly on a volume lookup, and the dialog that the controller
 * opens on an insertion. The direct checks use a volume in a folder that init() makes afresh. The
 * controller tests use the system root, which main() puts into the environment before the
 * application exists, and take their volume out again at the end. An open dialog holds up the call
 * that raised it, so a timer closes it from within; results are then read from counters, captured
 * log messages and received URLs.
 */
#include "ButtonUpdateCheck.h"
#include "ButtonVolume.h"
#include "CapturingLogSink.h"
#include "ReactionsRig.h"
#include "TempDir.h"
#include "platform/SystemRoot.h"
#include "platform/linux/SysfsVolumeLookup.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTextDocument>
#include <QUrl>
#include <QTest>
#include <QTimer>

namespace {

// The data rows spell these digits out instead of using the constant, so a change here has to be
// repeated there.
const QString kClientVersion = QStringLiteral("02.07.02.0002");
// Characters that would end the link's attribute or start markup, and a blank.
const QString kAwkwardFolder = QStringLiteral("it's \"<b>&amp; q");

// The program's system root, below a folder with the awkward name; set before anything reads it.
TempDir *gSystemTemp = nullptr;

// Usable once main() has set the pointer. main() and the controller tests both take the path from
// here, so the volume lies below the root the program sees.
QString systemRootFolder()
{
    return gSystemTemp->file(kAwkwardFolder);
}

// Closes every modal dialog that opens while it lives, after handing it to a check.
class DialogCloser : public QObject
{
public:
    // Polling starts at once, so the object has to exist before the call that opens the dialog:
    // that call comes back after the dialog is closed.
    explicit DialogCloser(std::function<void(QDialog *)> aCheck) : mvCheck(std::move(aCheck))
    {
        mvTimer.setInterval(20);
        connect(&mvTimer, &QTimer::timeout, this, [this] {
            // Null while nothing modal is open, and the cast drops modal widgets that are no
            // dialogs; such a tick counts nothing.
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Counted before the check runs. A failed QVERIFY in the check leaves just the check,
            // so the dialog is still closed and the test cannot hang on it.
            ++mvSeen;
            if (mvCheck)
                mvCheck(dialog);
            dialog->close();
        });
        mvTimer.start();
    }
    int seen() const { return mvSeen; }

private:
    std::function<void(QDialog *)> mvCheck;
    QTimer mvTimer;
    int mvSeen = 0;
};

// Where the label's link is: the first point over which the label shows the pointing hand.
QPoint findLink(QLabel *aLabel)
{
    // Steps of 2 from 1 (1, 3, 5 and so on) try about a quarter of the points; a link area of 2 by
    // 2 pixels or more still contains one of them.
    for (int y = 1; y < aLabel->height(); y += 2) {
        for (int x = 1; x < aLabel->width(); x += 2) {
            // The label changes its cursor while it handles a mouse move. sendEvent() delivers
            // before it returns, so the cursor can be read right after it.
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(aLabel, &move);
            if (aLabel->cursor().shape() == Qt::PointingHandCursor)
                return QPoint(x, y);
        }
    }
    // Lies outside the label, whose own coordinates start at 0; the caller tests for a negative x.
    return QPoint(-1, -1);
}

} // namespace

// Receives the URLs the link hands to the desktop.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    // In order of arrival, so the size tells how often a link was followed.
    QList<QUrl> urls;
public slots:
    // Has to stay a slot of this name: setUrlHandler() is given it as the string "open".
    void open(const QUrl &aUrl) { urls << aUrl; }
};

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
    void controllerDialog_data();
    void controllerDialog();
    void noCheckWhenSwitchedOffOrExiting();
    void linkOpensExactlyTheFolder();

private:
    std::unique_ptr<TempDir> mvTemp;
    std::unique_ptr<ButtonVolume> mvVolume;
    // Valid from init() to cleanup(), which detaches it without a delete here.
    CapturingLogSink *mvSink = nullptr;
};

// Runs before each data row too, so a volume inserted for one row is not there for the next.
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
    // The volume works inside the temporary folder, so it goes before the folder does.
    mvVolume.reset();
    mvTemp.reset();
}

void UpdateCheckTest::versionFromFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("version");
    QTest::newRow("line break and blanks") << QByteArray("02.07.02.0002\n  ") << kClientVersion;
    QTest::newRow("surrounding blanks, CR LF") << QByteArray("  02.07.02.0002 \r\nnext") << kClientVersion;
    // The length is given because a plain C string would end at the NUL: 13 characters of version,
    // the NUL and 4 of "junk" make 18.
    QTest::newRow("cut at NUL") << QByteArray("02.07.02.0002\0junk", 18) << kClientVersion;
    // The result fits trimming first and cutting at the NUL second; with the steps swapped the
    // blank would be gone.
    QTest::newRow("blank before NUL stays")
        << QByteArray("02.07.02.0002 \0", 15) << QStringLiteral("02.07.02.0002 ");
    QTest::newRow("empty") << QByteArray() << QString();
    // Trimming the whole content before taking the first line would wrongly return the second
    // line's version here.
    QTest::newRow("second line ignored") << QByteArray("\n02.07.02.0002") << QString();
}

void UpdateCheckTest::versionFromFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, version);
    QCOMPARE(ButtonUpdateCheck::gfVersionFromFile(content), version);
}

// The logged texts are parts of messages: "Used path was " stops before the path, which depends on
// the temporary folder.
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
    // No readable version counts as different, so the user is offered the Button's program.
    QTest::newRow("no version file") << true << QByteArray() << true
                                     << "Could not read .version file from Button. Used path was ";
    // Nothing is inserted for this row, so its version bytes go unused.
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
    // The test's own executable plays the running program. It is another file than the one on the
    // volume, so the check goes on to the versions.
    const auto outcome =
        ButtonUpdateCheck::gfCheck(lookup, QCoreApplication::applicationFilePath(), kClientVersion);
    QCOMPARE(outcome.updateAvailable, update);
    // The folder is filled in for an update and stays empty otherwise.
    QCOMPARE(outcome.folder, update ? mvVolume->mountPoint() : QString());
    QVERIFY2(mvSink->contains(logged), qPrintable(mvSink->messages().join('\n')));
}

// The Button's program is this very file (through a link): no ".version" is read, even a
// different one.
void UpdateCheckTest::runningFromButtonReadsNoVersion()
{
    ButtonVolume::Options options;
    // Differs from the client version, so comparing it would report an update and fail the test.
    options.version = "01.00.00.0000";
    QVERIFY(mvVolume->insert(options));
    // QFile::link() does not replace an existing file, so the program put there by insert() has to
    // go first.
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
    // The accented letters add non-ASCII characters to the awkward ones. No such folder is
    // created; its name alone is converted.
    const QString folder = mvTemp->file(kAwkwardFolder + QStringLiteral("/media/\u00e9t\u00e9"));
    const QString url = ButtonUpdateCheck::gfFolderUrl(folder);
    QVERIFY(url.startsWith(QLatin1String("file:///")));
    // '&' matters because the folder holds "&amp;": rich text would read that as a single '&', and
    // the link would name another folder.
    for (const char *unsafe : {"'", "\"", "<", ">", "&", " "})
        QVERIFY2(!url.contains(QLatin1String(unsafe)), unsafe);
    QCOMPARE(QUrl(url).toLocalFile(), folder);
}

// The controller's check on an insertion: the dialog (seen from a timer) for another version or none,
// none for the same version or when the Button's program is this one.
void UpdateCheckTest::controllerDialog_data()
{
    QTest::addColumn<QByteArray>("versionFile");
    QTest::addColumn<bool>("runFromButton");
    QTest::addColumn<int>("dialogs");
    QTest::newRow("same version") << QByteArray("02.07.02.0002\n  ") << false << 0;
    QTest::newRow("other version") << QByteArray("02.07.02.0003\n") << false << 1;
    QTest::newRow("no version file") << QByteArray() << false << 1;
    QTest::newRow("running from the Button") << QByteArray("01.00.00.0000") << true << 0;
}

void UpdateCheckTest::controllerDialog()
{
    QFETCH(QByteArray, versionFile);
    QFETCH(bool, runFromButton);
    QFETCH(int, dialogs);
    // Placed below the system root, where the controller looks; the volume from init() lies in
    // another folder.
    ButtonVolume volume(systemRootFolder());
    ButtonVolume::Options options;
    options.version = versionFile;
    QVERIFY(volume.insert(options));
    if (runFromButton) {
        QVERIFY(QFile::remove(volume.programPath()));
        QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), volume.programPath()));
    }
    ReactionsRig rig;
    QString title;
    // The title is taken while the dialog is open, as the test gets no hold of it afterwards.
    DialogCloser closer([&title](QDialog *dialog) { title = dialog->windowTitle(); });
    rig.core().mpOnButtonInserted(volume.mountPoint());
    QCOMPARE(closer.seen(), dialogs);
    if (dialogs)
        QCOMPARE(title, QStringLiteral("Lumicaster"));
    // Tells the two rows without a dialog apart: "same version" reads the file and finds it equal,
    // while running from the Button stops before reading.
    QCOMPARE(mvSink->contains(QStringLiteral("Reading version number file from Button.")), !runFromButton);
    // The system root lasts for the whole run, so the volume is taken out and the next test starts
    // without it.
    QVERIFY(volume.remove());
}

void UpdateCheckTest::noCheckWhenSwitchedOffOrExiting()
{
    ButtonVolume volume(systemRootFolder());
    ButtonVolume::Options options;
    // Would bring up the dialog if a check ran, as in the "other version" row.
    options.version = "02.07.02.0003";
    QVERIFY(volume.insert(options));
    // Without a check it still counts and closes, so an unwanted dialog fails the count below
    // instead of blocking the run.
    DialogCloser closer(nullptr);
    {
        ReactionsRig::Options switchedOff;
        switchedOff.noVersionCheck = true;
        ReactionsRig rig(switchedOff);
        rig.core().mpOnButtonInserted(volume.mountPoint());
    }
    {
        ReactionsRig rig;
        rig.core().mpExit();
        rig.core().mpOnButtonInserted(volume.mountPoint());
    }
    QCOMPARE(closer.seen(), 0);
    // Shows that an insertion was handled and that it was the check that was left out.
    QVERIFY(mvSink->contains(QStringLiteral("The Button is inserted.")));
    QVERIFY(!mvSink->contains(QStringLiteral("Checking if running exe is same as exe on Button.")));
    QVERIFY(volume.remove());
}

// The Button's folder holds quotes, '<', '&' and a blank: the link carries it encoded, the label shows
// only its own text, and a click hands exactly that folder to the desktop.
void UpdateCheckTest::linkOpensExactlyTheFolder()
{
    ButtonVolume volume(systemRootFolder());
    QVERIFY(volume.insert());
    UrlSink sink;
    // File URLs go to the sink from here on, so the click opens no file manager.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    QString href;
    QString shown;
    DialogCloser closer([&](QDialog *dialog) {
        auto *label = dialog->findChild<QLabel *>();
        QVERIFY(label);
        const QString text = label->text();
        // Takes what follows the attribute's opening quote up to the next single quote. A raw
        // quote in the folder name would cut it short and fail the comparison with gfFolderUrl().
        href = text.section(QLatin1String("<a href='"), 1).section(QLatin1Char('\''), 0, 0);
        // Renders the rich text to what a reader sees, so markup leaking out of the folder name
        // would change the result.
        QTextDocument document;
        document.setHtml(text);
        shown = document.toPlainText();
        const QPoint link = findLink(label);
        QVERIFY(link.x() >= 0);
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, link);
    });
    ReactionsRig rig;
    rig.core().mpOnButtonInserted(volume.mountPoint());
    // Comes before the comparisons: a failing one returns from the test, and the handler would
    // then refer to a destroyed sink.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(closer.seen(), 1);
    QCOMPARE(href, ButtonUpdateCheck::gfFolderUrl(volume.mountPoint()));
    QCOMPARE(shown, QStringLiteral("An update of this software application is available. To avoid any "
                                   "compatibility issues, please download the latest version from the "
                                   "Lumicaster Button via this link."));
    // Also guards first(), which must not be called on an empty list.
    QCOMPARE(sink.urls.size(), 1);
    QCOMPARE(sink.urls.first().toLocalFile(), volume.mountPoint());
    QVERIFY(volume.remove());
}

int main(int argc, char **argv)
{
    // Declared first so that it outlives the application and the test; the global pointer refers
    // to it throughout.
    TempDir systemTemp;
    gSystemTemp = &systemTemp;
    QDir().mkpath(systemRootFolder());
    qputenv("LUMICASTER_SYSTEM_ROOT", QFile::encodeName(systemRootFolder()));
    QApplication app(argc, argv);
    // With another root the controller tests would work on a folder the program does not look at,
    // so the run ends before any test.
    if (platform::systemRoot() != systemRootFolder())
        return 2;
    UpdateCheckTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_UpdateCheck.moc"
