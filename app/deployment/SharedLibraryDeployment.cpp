#include "SharedLibraryDeployment.h"

#include "GrabixLibraries.h"
#include "ICLoggerModel.h"
#include "X264Library.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int gLoadAttempts = 5;
constexpr int gLoadRetryMs = 500;
constexpr qint64 gOldFolderMs = 60000;
constexpr int gFolderNameTries = 5;
const char *const gX264File = "libx264.so.164";

struct DeploymentState
{
    QString folder;
    // Kept for unloading by module name; the engine and the encoder hold their own handles.
    std::map<QString, std::unique_ptr<QLibrary>> libraries;
    std::function<bool(QLibrary &)> loader;
    std::function<bool(const struct stat &)> ownerCheck;
};

DeploymentState &state()
{
    static DeploymentState sgState;
    return sgState;
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

bool isOurs(const struct stat &info)
{
    const auto &check = state().ownerCheck;
    return check ? check(info) : info.st_uid == ::geteuid();
}

QString moduleName(const QString &fileName)
{
    return fileName.left(fileName.indexOf(QLatin1String(".so")));
}

bool loadLibrary(QLibrary &library)
{
    const auto &loader = state().loader;
    return loader ? loader(library) : library.load();
}

qint64 modifiedMs(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

// The temporary directory as an absolute path; empty when TMPDIR names no folder (Qt then
// answers an empty path, which would otherwise mean the current directory).
QString tempRoot()
{
    const QString path = QDir::tempPath();
    return QDir::isAbsolutePath(path) ? path : QString();
}

QString newFolderName()
{
    return QStringLiteral("lumicaster_%1").arg(qHash(QUuid::createUuid().toString(), 0));
}

// Loads one library from the folder with the retries; the x264 copy is then handed to the encoder.
bool loadWithRetries(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    for (int attempt = 1; attempt <= gLoadAttempts; ++attempt) {
        gfLog(gLogDebug, QStringLiteral("Trying to load %1 (attempt %2).").arg(name).arg(attempt));
        auto library = std::make_unique<QLibrary>(path);
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        bool loaded = loadLibrary(*library);
        if (loaded && name == QLatin1String(gX264File) && !gfLoadX264Library(path)) {
            library->unload();
            loaded = false;
        }
        if (loaded) {
            gfLog(gLogDebug, QStringLiteral("%1 loaded successfully.").arg(name));
            state().libraries[moduleName(name)] = std::move(library);
            return true;
        }
        gfLog(gLogError, QStringLiteral("Could not load %1 (attempt %2).").arg(name).arg(attempt));
        gfLogSystemError(0, library->errorString());
        if (attempt < gLoadAttempts)
            QThread::msleep(gLoadRetryMs);
    }
    return false;
}

void linkLogFiles(const QString &folder, const QString &logFilePath)
{
    const QString logFolder = QFileInfo(logFilePath).absolutePath();
    for (const char *name : {"Grabix.log", "Hooklet.log"}) {
        const QString file = folder + QLatin1Char('/') + QLatin1String(name);
        gfTouchFile(file);
        gfCreateHardLink(file, logFolder + QLatin1Char('/') + QLatin1String(name));
    }
}

struct Entry
{
    QByteArray name;
    bool folder;
};

// The entries of an open folder (no "." and ".."), folders first, then by name; a link counts as
// a file whatever it points to.
std::vector<Entry> listEntries(int folderFd)
{
    std::vector<Entry> entries;
    const int listFd = ::dup(folderFd);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return entries;
    }
    while (const dirent *item = ::readdir(dir)) {
        if (!std::strcmp(item->d_name, ".") || !std::strcmp(item->d_name, ".."))
            continue;
        struct stat info;
        if (::fstatat(folderFd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.push_back({QByteArray(item->d_name), S_ISDIR(info.st_mode)});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.folder != b.folder ? a.folder : a.name < b.name;
    });
    return entries;
}

void removeContents(int folderFd, const QString &path, bool removeAll);

void removeSubfolder(int parentFd, const Entry &entry, const QString &path, bool removeAll)
{
    gfLog(gLogDebug, QStringLiteral("Removing folder <<%1>>.").arg(path));
    const int fd =
        ::openat(parentFd, entry.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool removed = fd >= 0;
    if (removed) {
        removeContents(fd, path, removeAll);
        ::close(fd);
        if (removeAll)
            removed = ::unlinkat(parentFd, entry.name.constData(), AT_REMOVEDIR) == 0;
    }
    gfLog(gLogDebug, (removed ? QStringLiteral("Recursively removed folder <<<%1>>.")
                              : QStringLiteral("Could not recursively remove folder <<<%1>>."))
                         .arg(path));
}

void removeFile(int parentFd, const Entry &entry, const QString &path, bool removeAll)
{
    const QString name = QFile::decodeName(entry.name);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (!removeAll && dot >= 0 && name.mid(dot + 1) == QLatin1String("log"))
        return;
    gfLog(gLogDebug, QStringLiteral("Removing file <<%1>>.").arg(path));
    const bool removed = ::unlinkat(parentFd, entry.name.constData(), 0) == 0;
    gfLog(gLogDebug, (removed ? QStringLiteral("Removed file <<<%1>>.")
                              : QStringLiteral("Could not remove file <<<%1>>."))
                         .arg(path));
}

void removeContents(int folderFd, const QString &path, bool removeAll)
{
    for (const Entry &entry : listEntries(folderFd)) {
        const QString childPath = path + QLatin1Char('/') + QFile::decodeName(entry.name);
        if (entry.folder)
            removeSubfolder(folderFd, entry, childPath, removeAll);
        else
            removeFile(folderFd, entry, childPath, removeAll);
    }
}

} // namespace

QDir gfTempDir()
{
    return QDir(QDir::tempPath());
}

QString gfDeploymentFolder()
{
    return state().folder;
}

void gfLogSystemError(int code, const QString &text)
{
    const QString message = text.isEmpty() ? QString::fromLocal8Bit(std::strerror(code)) : text;
    gfLog(gLogDebug, QStringLiteral("Error: messageID= %1, message= %2").arg(code).arg(message));
}

bool gfIsPrivateFolder(const QString &path)
{
    struct stat info;
    if (::lstat(nativePath(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && isOurs(info) && (info.st_mode & 07777) == 0700;
}

QString gfMakeDeploymentFolder(const std::function<QString()> &nextName)
{
    const QString parent = tempRoot();
    if (parent.isEmpty()) {
        gfLog(gLogError, QStringLiteral("The temporary directory <<%1>> is not usable.")
                             .arg(qEnvironmentVariable("TMPDIR")));
        return QString();
    }
    for (int attempt = 0; attempt < gFolderNameTries; ++attempt) {
        const QString path = parent + QLatin1Char('/') + nextName();
        if (::mkdir(nativePath(path).constData(), 0700) != 0) {
            const int error = errno;
            gfLog(gLogError, QStringLiteral("Could not create the folder <<%1>>.").arg(path));
            gfLogSystemError(error);
            if (error == EEXIST)
                continue;
            return QString();
        }
        // The umask may have taken bits away; the folder is ours and new, so set them exactly.
        struct stat info;
        if (::lstat(nativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
            (info.st_mode & 07777) != 0700)
            ::chmod(nativePath(path).constData(), 0700);
        return path;
    }
    return QString();
}

bool gfCopyFile(const QString &source, const QString &target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        gfLog(gLogError, QStringLiteral("Can't open the %1 to read.").arg(source));
        return false;
    }
    const QByteArray data = input.readAll();
    if (data.isEmpty())
        gfLog(gLogDebug, QStringLiteral("Data is empty in %1.").arg(source));
    const int fd =
        ::open(nativePath(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) {
        gfLog(gLogError, QStringLiteral("Can't open the %1 to write.").arg(target));
        gfLogSystemError(errno);
        return false;
    }
    QFile output;
    bool written = output.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
                   output.write(data) == data.size() && output.flush();
    if (!written)
        gfLog(gLogError, QStringLiteral("Couldn't write into the file:%1.").arg(target));
    output.close();
    return written;
}

bool gfTouchFile(const QString &path)
{
    const int fd =
        ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return true;
}

bool gfCreateHardLink(const QString &existingFile, const QString &link)
{
    struct stat info;
    if (::lstat(nativePath(link).constData(), &info) == 0) {
        const bool removed = ::unlink(nativePath(link).constData()) == 0;
        gfLog(gLogDebug, (removed ? QStringLiteral("Removed existing link <<%1>>.")
                                  : QStringLiteral("Could not remove existing link <<%1>>."))
                             .arg(link));
    }
    if (::link(nativePath(existingFile).constData(), nativePath(link).constData()) == 0) {
        gfLog(gLogDebug, QStringLiteral("Created hard link from <<%1>> to <<%2>.").arg(existingFile, link));
    } else {
        const int error = errno;
        gfLog(gLogDebug,
              QStringLiteral("Could not create hard link from <<%1>> to <<%2>.").arg(existingFile, link));
        gfLogSystemError(error);
    }
    return true;
}

bool gfSetLibraryFolder(const QString &folder)
{
    gfLog(gLogDebug, QStringLiteral("Setting DLL dir to <<%1>>.").arg(folder));
    if (!QDir::isAbsolutePath(folder)) {
        gfLog(gLogError,
              QStringLiteral("Could not set DLL dir to <<%1>>. Error <<%2>>.").arg(folder).arg(EINVAL));
        return false;
    }
    GrabixSetLibraryFolder(nativePath(folder).toStdString());
    gfLog(gLogDebug, QStringLiteral("Setting current dir to <<%1>>.").arg(folder));
    if (!QDir::setCurrent(folder)) {
        gfLog(gLogError, QStringLiteral("Could not set current dir to <<%1>>.").arg(folder));
        return false;
    }
    return true;
}

bool gfRemoveFolderRecursively(const QString &folder, bool removeAll)
{
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    removeContents(fd, folder, removeAll);
    ::close(fd);
    if (!removeAll)
        return true;
    const bool removed = ::rmdir(nativePath(folder).constData()) == 0;
    gfLog(gLogDebug, (removed ? QStringLiteral("Removed folder <<<%1>>.")
                              : QStringLiteral("Could not remove folder <<<%1>>."))
                         .arg(folder));
    return removed;
}

void gfRemoveOldDeploymentFolders(bool removeAll)
{
    if (tempRoot().isEmpty())
        return;
    const QDir temp = gfTempDir();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QStringList names =
        temp.entryList({QStringLiteral("lumicaster_*")},
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = temp.absoluteFilePath(name);
        struct stat info;
        if (::lstat(nativePath(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || !isOurs(info)) {
            gfLog(gLogDebug, QStringLiteral("Leaving <<%1>>: not a folder of ours.").arg(name));
            continue;
        }
        if (now - modifiedMs(info) <= gOldFolderMs)
            continue;
        gfLog(gLogDebug, QStringLiteral("Deleting folder <<%1>>.").arg(name));
        gfRemoveFolderRecursively(path, removeAll);
        gfLog(gLogDebug, QStringLiteral("Folder <<%1>> deleted.").arg(name));
    }
}

bool gfUnloadLibrary(const QString &name)
{
    gfLog(gLogDebug, QStringLiteral("Unloading dll %1.").arg(name));
    auto &libraries = state().libraries;
    const auto found = libraries.find(name);
    if (found == libraries.end()) {
        gfLog(gLogDebug, QStringLiteral(" -> dll %1 is not loaded.").arg(name));
        return false;
    }
    if (!found->second->unload()) {
        gfLog(gLogWarn, QStringLiteral(" -> dll %1 is not yet unloaded.").arg(name));
        return false;
    }
    libraries.erase(found);
    gfLog(gLogDebug, QStringLiteral(" -> dll %1 is unloaded.").arg(name));
    return true;
}

bool gfDeploySharedLibraries(bool fileLogging, const QString &logFilePath, QString *errorText,
                             bool hookInjection)
{
    std::srand(unsigned(QDateTime::currentMSecsSinceEpoch()));
    gfRemoveOldDeploymentFolders(true);

    QStringList files;
    QStringList loads;
    if (hookInjection) {
        files << QStringLiteral("Hooklet.so") << QStringLiteral("Hooklet64.so");
        loads << QStringLiteral("Hooklet.so");
    }
    files << QStringLiteral("vanscale.so") << QLatin1String(gX264File);
    loads << QStringLiteral("vanscale.so") << QLatin1String(gX264File);

    const auto fail = [&](const QString &name) {
        if (errorText)
            *errorText = QCoreApplication::translate("QObject", "Could not load %1.").arg(name);
        return false;
    };

    gfLog(gLogDebug, QStringLiteral("Copying dll's to temp folder (%1).").arg(gfTempDir().absolutePath()));
    const QString folder = gfMakeDeploymentFolder(newFolderName);
    state().folder = folder;
    // Code is loaded only from a folder that nobody else can have planted anything in.
    if (folder.isEmpty() || !gfIsPrivateFolder(folder)) {
        gfLog(gLogError, QStringLiteral("No private folder to deploy the libraries into."));
        return fail(loads.first());
    }
    QDir::setCurrent(folder);

    for (const QString &name : files)
        gfCopyFile(QStringLiteral(":/") + name, folder + QLatin1Char('/') + name);
    if (fileLogging)
        linkLogFiles(folder, logFilePath);
    gfSetLibraryFolder(folder);

    if (!gfIsPrivateFolder(folder)) {
        gfLog(gLogError, QStringLiteral("The folder <<%1>> is no longer private.").arg(folder));
        return fail(loads.first());
    }
    for (const QString &name : loads) {
        if (!loadWithRetries(folder, name))
            return fail(name);
    }
    return true;
}

bool gfUnloadSharedLibraries(bool fileLogging)
{
    for (const char *name : {"libx264", "vanscale", "Hooklet", "Hooklet64"})
        gfUnloadLibrary(QLatin1String(name));
    QDir::setCurrent(QDir::homePath());
    gfRemoveOldDeploymentFolders(!fileLogging);
    return true;
}

void gfSetSharedLibraryLoader(std::function<bool(QLibrary &library)> loader)
{
    state().loader = std::move(loader);
}

void gfSetDeploymentOwnerCheck(std::function<bool(const struct stat &info)> check)
{
    state().ownerCheck = std::move(check);
}
