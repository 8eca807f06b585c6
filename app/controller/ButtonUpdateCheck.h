#pragma once

#include <QString>

namespace platform {
class VolumeLookup;
} // namespace platform

// The update check's steps that need no window: whether the Button's volume carries another client
// than the running one, and the safe link to the Button's folder.
namespace ButtonUpdateCheck {

// What the look at the Button found.
struct Outcome
{
    // The versions differ or the Button's version could not be read.
    bool updateAvailable = false;
    // The absolute path of the Button folder that holds the client (set when updateAvailable).
    QString folder;
};

// Looks the Button's volume up and compares its ".version" with aClientVersion, unless the volume's
// client program is aRunningProgram itself (then no ".version" is read). Logs each step.
Outcome gfCheck(const platform::VolumeLookup &aLookup, const QString &aRunningProgram,
                const QString &aClientVersion);

// Whether both paths name the same file (same device and inode, links followed); false when either
// cannot be examined.
bool gfIsSameFile(const QString &aFirst, const QString &aSecond);

// The version a ".version" file's content names: its first line without surrounding white space,
// cut at the first NUL.
QString gfVersionFromFile(const QByteArray &aContent);

// The local-file URL of a folder for a link attribute: "file://" and the absolute path with every
// byte but unreserved characters and '/' percent-encoded, so no quote, '<' or '&' remains.
QString gfFolderUrl(const QString &aFolder);

} // namespace ButtonUpdateCheck
