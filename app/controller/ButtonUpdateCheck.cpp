/*
 * Decides whether the client on the plugged-in Button should be offered to the user. gfCheck finds
 * the client program on the Button's volume, stops if that is the running program, and otherwise
 * compares the version file beside it with the running version. The file comparison, the version
 * parsing and the folder link are separate functions without state.
 */
#include "ButtonUpdateCheck.h"

#include "ButtonVolumeIdentity.h"

#include "ICLoggerModel.h"
#include "TVKSystemHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

namespace ButtonUpdateCheck {

namespace {

using namespace ButtonVolumeIdentity;
const QString kVersionFile = QStringLiteral(".version");

} // namespace

Outcome gfCheck(const platform::VolumeLookup &aLookup, const QString &aRunningProgram,
                const QString &aClientVersion)
{
    Outcome outcome;
    gfLog(gLogDebug, QStringLiteral("Checking if running exe is same as exe on Button."));
    QString program;
    if (!gpDetectDevice(aLookup, kVendorName, kVendorId, kProductName, kFirstProductId, kProgramFile, &program,
                        true)) {
        gfLog(gLogDebug, QStringLiteral("Checking if running exe is same as exe on Button. The Button is not "
                                        "plugged in."));
        // The untouched outcome means "no update", so an absent Button is not reported as a
        // difference.
        return outcome;
    }
    if (program.isEmpty()) {
        gfLog(gLogDebug, QStringLiteral("The path to the button was not found."));
        return outcome;
    }
    // Must come before the version comparison: a client started from the Button has nothing to be
    // updated from.
    if (gfIsSameFile(program, aRunningProgram)) {
        gfLog(gLogDebug,
              QStringLiteral("Checking if running exe is same as exe on Button. Application is run "
                             "from Button."));
        return outcome;
    }

    gfLog(gLogDebug, QStringLiteral("Reading version number file from Button."));
    const QString folder = QFileInfo(program).absolutePath();
    QFile versionFile(QDir(folder).filePath(kVersionFile));
    if (versionFile.open(QIODevice::ReadOnly)) {
        const QString buttonVersion = gfVersionFromFile(versionFile.readLine());
        // Tests for equality, not for order, so an older client on the Button counts as available
        // too.
        if (buttonVersion == aClientVersion) {
            gfLog(gLogDebug,
                  QStringLiteral("Checking if running exe is same as exe on Button. Software is not "
                                 "run from Button, but version is same. Running version: <<%1>>, "
                                 "Button version: <<%2>>")
                      .arg(aClientVersion, buttonVersion));
            return outcome;
        }
        gfLog(gLogWarn, QStringLiteral("Checking if running exe is same as exe on Button failed. Version is "
                                       "different. Running version: <<%1>>, Button version: <<%2>>")
                            .arg(aClientVersion, buttonVersion));
    } else {
        gfLog(gLogWarn, QStringLiteral("Could not read .version file from Button. Used path was %1.")
                            .arg(versionFile.fileName()));
    }
    // Reached with a differing version and with an unreadable file alike.
    outcome.updateAvailable = true;
    outcome.folder = folder;
    return outcome;
}

// Comparing device and inode instead of the paths recognises one file under two spellings, for
// example through a symbolic link.
bool gfIsSameFile(const QString &aFirst, const QString &aSecond)
{
    struct stat first;
    struct stat second;
    if (::stat(QFile::encodeName(aFirst).constData(), &first) != 0 ||
        ::stat(QFile::encodeName(aSecond).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

QString gfVersionFromFile(const QByteArray &aContent)
{
    int lineEnd = aContent.indexOf('\n');
    const QByteArray line = lineEnd < 0 ? aContent : aContent.left(lineEnd);
    // Passing the size keeps embedded NUL bytes in the string, where the search below finds them.
    QString version = QString::fromUtf8(line.constData(), line.size()).trimmed();
    const int nul = version.indexOf(QChar(0));
    if (nul >= 0)
        version.truncate(nul);
    return version;
}

QString gfFolderUrl(const QString &aFolder)
{
    const QString absolute = QFileInfo(aFolder).absoluteFilePath();
    return QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(absolute, "/"));
}

} // namespace ButtonUpdateCheck
