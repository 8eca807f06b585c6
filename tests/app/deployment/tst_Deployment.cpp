#include "CapturingLogSink.h"
#include "GrabixLibraries.h"
#include "SharedLibraryDeployment.h"
#include "TempDir.h"
#include "X264Library.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs a command-line tool; its exit code and trimmed output.
QPair<int, QString> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {-1, QString()};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll()).trimmed()};
}

// Sets the modification time of path (a link itself, not its target) to secondsAgo in the past.
void age(const QString &path, int secondsAgo)
{
    const qint64 whenMs = QDateTime::currentMSecsSinceEpoch() - qint64(secondsAgo) * 1000;
    const QString when =
        QStringLiteral("@%1.%2").arg(whenMs / 1000).arg(whenMs % 1000, 3, 10, QLatin1Char('0'));
    QCOMPARE(run(QStringLiteral("touch"), {QStringLiteral("-h"), QStringLiteral("-d"), when, path}).first, 0);
}

void makeFile(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

bool exists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Paths of mapped files of this process whose name contains one of the names.
QStringList mappedPaths(const QStringList &names)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList paths;
    if (!maps.open(QIODevice::ReadOnly))
        return paths;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        for (const QString &name : names)
            if (path.endsWith(QLatin1Char('/') + name) && !paths.contains(path))
                paths << path;
    }
    return paths;
}

int count(const QStringList &lines, const QString &text)
{
    int n = 0;
    for (const QString &line : lines)
        n += line.contains(text) ? 1 : 0;
    return n;
}

} // namespace

class TestDeployment : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void deploysIntoPrivateFolderAndLoadsFromIt();
    void withoutHookInjection();
    void loadsAtThirdAttempt();
    void neverLoads();
    void withoutUsableFolderLoadsNothing();
    void oldFolders_data();
    void oldFolders();
    void clashingNameNeverReused();
    void oldLinkToOutsideFolder();
    void linkInsideOldFolder();
    void otherUsersFolderUntouched();

private:
    QString tmp(const QString &name) const { return mvTmp + QLatin1Char('/') + name; }

    TempDir mvBase;
    QString mvTmp;
    int mvRun = 0;
    CapturingLogSink *mvLog = nullptr;
};

void TestDeployment::initTestCase()
{
    QVERIFY(mvBase.isValid());
}

// Each case gets a TMPDIR of its own, and a folder outside it for link targets.
void TestDeployment::init()
{
    mvTmp = mvBase.file(QStringLiteral("tmp%1").arg(++mvRun));
    QVERIFY(QDir().mkpath(mvTmp));
    QVERIFY(QDir().mkpath(mvBase.file(QStringLiteral("outside%1").arg(mvRun))));
    qputenv("TMPDIR", QFile::encodeName(mvTmp));
    mvLog = CapturingLogSink::attach(0);
}

void TestDeployment::cleanup()
{
    mvLog->detach();
    gfSetSharedLibraryLoader(nullptr);
    gfSetDeploymentOwnerCheck(nullptr);
    QDir::setCurrent(mvBase.path());
}

// Runs first: the encoder keeps the first x264 copy it loads for the whole process.
void TestDeployment::deploysIntoPrivateFolderAndLoadsFromIt()
{
    const QString logFolder = mvBase.file(QStringLiteral("outside%1").arg(mvRun));
    QString error;
    QVERIFY(gfDeploySharedLibraries(true, logFolder + QStringLiteral("/lumicaster.log"), &error, true));
    QVERIFY(error.isEmpty());

    const QString folder = gfDeploymentFolder();
    QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(mvTmp).absoluteFilePath());
    QVERIFY(QRegularExpression(QStringLiteral("^lumicaster_\\d+$"))
                .match(QFileInfo(folder).fileName())
                .hasMatch());
    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(int(info.st_mode & 07777), 0700);
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(QDir::currentPath(), QFileInfo(folder).canonicalFilePath());
    QCOMPARE(QString::fromStdString(GrabixLibraryFolder()), folder);

    const QStringList sources = {
        QStringLiteral(LUMI_LIBRARY_DIR "/Hooklet.so"), QStringLiteral(LUMI_LIBRARY_DIR "/Hooklet64.so"),
        QStringLiteral(LUMI_LIBRARY_DIR "/vanscale.so"), QStringLiteral(LUMI_X264_SOURCE)};
    for (const QString &source : sources) {
        const QString name = QFileInfo(source).fileName();
        const QString deployed = folder + QLatin1Char('/') + name;
        QCOMPARE(run(QStringLiteral("cmp"), {source, deployed}).first, 0);
        QFile resource(QStringLiteral(":/") + name);
        QVERIFY(resource.open(QIODevice::ReadOnly));
        QFile file(deployed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(resource.readAll() == file.readAll());
    }
    for (const char *name : {"Grabix.log", "Hooklet.log"}) {
        const auto links = run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%h"),
                                                        logFolder + QLatin1Char('/') + QLatin1String(name)});
        QCOMPARE(links.second, QStringLiteral("2"));
        QVERIFY(exists(folder + QLatin1Char('/') + QLatin1String(name)));
    }

    // The engine and the encoder open the same files, so no other copy gets mapped.
    QVERIFY(!InstallHooklet()); // our hook library cannot hook anything here, but it is loaded
    VanscaleLibrary vanscale;
    QVERIFY(vanscale.Load());
    QVERIFY(vanscale.Entry());
    QVERIFY(gfGetX264Api());
    const QStringList names = {QStringLiteral("Hooklet.so"), QStringLiteral("vanscale.so"),
                               QStringLiteral("libx264.so.164")};
    const QStringList mapped = mappedPaths(names);
    QCOMPARE(mapped.size(), names.size());
    for (const QString &path : mapped)
        QVERIFY2(path.startsWith(folder + QLatin1Char('/')), qPrintable(path));
    qInfo("deployment folder %s, mode %o, owner %u", qPrintable(folder), unsigned(info.st_mode & 07777),
          unsigned(info.st_uid));
    for (const QString &path : mapped)
        qInfo("loaded %s", qPrintable(path));
    vanscale.Free();

    QVERIFY(gfUnloadSharedLibraries(true));
    const QStringList log = mvLog->messages();
    for (const char *module : {"libx264", "vanscale", "Hooklet"})
        QVERIFY(log.contains(QStringLiteral(" -> dll %1 is unloaded.").arg(QLatin1String(module))));
    QVERIFY(log.contains(QStringLiteral(" -> dll Hooklet64 is not loaded.")));
    // A run shorter than a minute leaves its folder; the encoder's copy of x264 stays usable.
    QVERIFY(exists(folder + QStringLiteral("/libx264.so.164")));
    QVERIFY(gfGetX264Api());
    QCOMPARE(mappedPaths({QStringLiteral("libx264.so.164")}).size(), 1);
}

void TestDeployment::withoutHookInjection()
{
    QString error;
    QVERIFY(gfDeploySharedLibraries(false, QString(), &error, false));
    const QString folder = gfDeploymentFolder();
    QVERIFY(!exists(folder + QStringLiteral("/Hooklet.so")));
    QVERIFY(!exists(folder + QStringLiteral("/Hooklet64.so")));
    QVERIFY(!exists(folder + QStringLiteral("/Grabix.log")));
    QVERIFY(exists(folder + QStringLiteral("/vanscale.so")));
    QVERIFY(gfUnloadSharedLibraries(false));
    const QStringList log = mvLog->messages();
    QVERIFY(log.contains(QStringLiteral(" -> dll Hooklet is not loaded.")));
    QVERIFY(log.contains(QStringLiteral(" -> dll Hooklet64 is not loaded.")));
    QCOMPARE(count(log, QStringLiteral("Trying to load Hooklet")), 0);
}

void TestDeployment::loadsAtThirdAttempt()
{
    int failures = 2;
    gfSetSharedLibraryLoader([&](QLibrary &library) {
        if (library.fileName().endsWith(QLatin1String("/vanscale.so")) && failures > 0) {
            --failures;
            return false;
        }
        return library.load();
    });
    QElapsedTimer timer;
    timer.start();
    QString error;
    QVERIFY(gfDeploySharedLibraries(false, QString(), &error, true));
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed >= 1000 && elapsed < 10000, qPrintable(QString::number(elapsed)));
    const QStringList log = mvLog->messages();
    QCOMPARE(count(log, QStringLiteral("Could not load vanscale.so (attempt ")), 2);
    QCOMPARE(count(log, QStringLiteral("Error: messageID= ")), 2);
    QCOMPARE(count(log, QStringLiteral("vanscale.so loaded successfully.")), 1);
    QVERIFY(log.contains(QStringLiteral("Trying to load vanscale.so (attempt 3).")));
    gfUnloadSharedLibraries(false);
}

void TestDeployment::neverLoads()
{
    gfSetSharedLibraryLoader([](QLibrary &library) {
        return library.fileName().endsWith(QLatin1String("/vanscale.so")) ? false : library.load();
    });
    QString error;
    QVERIFY(!gfDeploySharedLibraries(false, QString(), &error, true));
    QCOMPARE(error, QStringLiteral("Could not load vanscale.so."));
    const QStringList log = mvLog->messages();
    QCOMPARE(count(log, QStringLiteral("Could not load vanscale.so (attempt ")), 5);
    QVERIFY(log.contains(QStringLiteral("Could not load vanscale.so (attempt 5).")));
    QCOMPARE(count(log, QStringLiteral("Trying to load libx264")), 0);
    gfUnloadSharedLibraries(false);
}

void TestDeployment::withoutUsableFolderLoadsNothing()
{
    qputenv("TMPDIR", QFile::encodeName(tmp(QStringLiteral("missing"))));
    int loads = 0;
    gfSetSharedLibraryLoader([&](QLibrary &) { return ++loads, false; });
    QString error;
    QVERIFY(!gfDeploySharedLibraries(false, QString(), &error, true));
    QCOMPARE(error, QStringLiteral("Could not load Hooklet.so."));
    QVERIFY2(loads == 0, qPrintable(mvLog->messages().join("\n")));
    QCOMPARE(count(mvLog->messages(), QStringLiteral("Trying to load")), 0);
}

void TestDeployment::oldFolders_data()
{
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<bool>("removeAll");
    QTest::addColumn<bool>("folderStays");
    QTest::addColumn<bool>("logsStay");
    QTest::newRow("59 s stays") << 59 << true << true << true;
    QTest::newRow("61 s goes") << 61 << true << false << false;
    QTest::newRow("61 s with file logging keeps the logs") << 61 << false << true << true;
}

void TestDeployment::oldFolders()
{
    QFETCH(int, secondsAgo);
    QFETCH(bool, removeAll);
    QFETCH(bool, folderStays);
    QFETCH(bool, logsStay);
    const QString folder = tmp(QStringLiteral("lumicaster_42"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/inner")));
    for (const char *name :
         {"vanscale.so", "Grabix.log", "Hooklet.log", "inner/deeper.log", "inner/x.so", "notes.log.txt"})
        makeFile(folder + QLatin1Char('/') + QLatin1String(name));
    age(folder, secondsAgo);

    gfRemoveOldDeploymentFolders(removeAll);
    QVERIFY2(exists(folder) == folderStays, qPrintable(mvLog->messages().join("\n")));
    for (const char *name : {"Grabix.log", "Hooklet.log", "inner/deeper.log"})
        QCOMPARE(exists(folder + QLatin1Char('/') + QLatin1String(name)), logsStay);
    const bool othersStay = secondsAgo < 60;
    for (const char *name : {"vanscale.so", "inner/x.so", "notes.log.txt"})
        QCOMPARE(exists(folder + QLatin1Char('/') + QLatin1String(name)), othersStay);
}

void TestDeployment::clashingNameNeverReused()
{
    const QString outside = mvBase.file(QStringLiteral("outside%1").arg(mvRun));
    QVERIFY(QDir().mkpath(tmp(QStringLiteral("lumicaster_1"))));
    makeFile(tmp(QStringLiteral("lumicaster_1/vanscale.so")), "planted");
    QVERIFY(QFile::link(outside, tmp(QStringLiteral("lumicaster_2"))));
    QStringList names = {QStringLiteral("lumicaster_1"), QStringLiteral("lumicaster_2"),
                         QStringLiteral("lumicaster_3")};
    const QString made = gfMakeDeploymentFolder([&] { return names.takeFirst(); });
    QCOMPARE(made, tmp(QStringLiteral("lumicaster_3")));
    QVERIFY(gfIsPrivateFolder(made));
    QCOMPARE(QDir(tmp(QStringLiteral("lumicaster_1"))).entryList(QDir::Files),
             QStringList{QStringLiteral("vanscale.so")});
    QVERIFY(QDir(outside).isEmpty());

    // A name that always clashes gives up after a few tries.
    int tries = 0;
    QVERIFY(gfMakeDeploymentFolder([&] { return ++tries, QStringLiteral("lumicaster_1"); }).isEmpty());
    QCOMPARE(tries, 5);
    QVERIFY(!gfIsPrivateFolder(tmp(QStringLiteral("lumicaster_2")))); // a link is never taken for ours
}

void TestDeployment::oldLinkToOutsideFolder()
{
    const QString outside = mvBase.file(QStringLiteral("outside%1").arg(mvRun));
    makeFile(outside + QStringLiteral("/precious.txt"));
    const QString link = tmp(QStringLiteral("lumicaster_x"));
    QVERIFY(QFile::link(outside, link));
    age(outside, 3600);
    age(link, 3600);
    gfRemoveOldDeploymentFolders(true);
    QVERIFY(exists(outside + QStringLiteral("/precious.txt")));
    QVERIFY(exists(link));
}

void TestDeployment::linkInsideOldFolder()
{
    const QString outside = mvBase.file(QStringLiteral("outside%1").arg(mvRun));
    makeFile(outside + QStringLiteral("/precious.txt"));
    const QString folder = tmp(QStringLiteral("lumicaster_7"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::link(outside, folder + QStringLiteral("/folder-link")));
    QVERIFY(QFile::link(outside + QStringLiteral("/precious.txt"), folder + QStringLiteral("/file-link.so")));
    age(folder, 3600);
    gfRemoveOldDeploymentFolders(true);
    QVERIFY(!exists(folder));
    QVERIFY(exists(outside + QStringLiteral("/precious.txt")));
}

void TestDeployment::otherUsersFolderUntouched()
{
    const QString theirs = tmp(QStringLiteral("lumicaster_theirs"));
    const QString ours = tmp(QStringLiteral("lumicaster_ours"));
    for (const QString &folder : {theirs, ours}) {
        QVERIFY(QDir().mkpath(folder));
        makeFile(folder + QStringLiteral("/vanscale.so"));
        age(folder, 3600);
    }
    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(theirs).constData(), &info), 0);
    const ino_t theirInode = info.st_ino;
    gfSetDeploymentOwnerCheck(
        [theirInode](const struct stat &candidate) { return candidate.st_ino != theirInode; });
    gfRemoveOldDeploymentFolders(true);
    QVERIFY(exists(theirs + QStringLiteral("/vanscale.so")));
    QVERIFY(!exists(ours));
}

QTEST_GUILESS_MAIN(TestDeployment)

#include "tst_Deployment.moc"
