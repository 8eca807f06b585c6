#pragma once

#include <QDir>
#include <QString>

#include <functional>
#include <sys/stat.h>

class QLibrary;

// The shipped libraries (the hook library and its 64-bit twin, the rescaler and the x264 encoder)
// travel inside the program as resources. At start they are written into a fresh private folder
// under the temporary directory and loaded by absolute path; at exit they are unloaded and old
// deployment folders are removed. Everything here runs on the GUI thread, before the controller
// exists and after it is gone.

// Writes and loads the libraries. True when all loaded; false with the translated
// "Could not load %1." in errorText. With file logging on, the engine's and the hook library's log
// files are hard-linked next to logFilePath. Without hookInjection neither hook library is written
// or loaded.
bool gfDeploySharedLibraries(bool fileLogging, const QString &logFilePath, QString *errorText,
                             bool hookInjection);

// Unloads the libraries by module name ("libx264", "vanscale", "Hooklet", "Hooklet64") and removes
// deployment folders older than a minute; with file logging on, their ".log" files and the folders
// stay. Always true.
bool gfUnloadSharedLibraries(bool fileLogging);

// The folder of this run's deployment; empty before deployment or when none could be made.
QString gfDeploymentFolder();

// The smaller steps, each logged.
// Copies source (a resource or a file) to target, which must not exist yet; never follows a link.
bool gfCopyFile(const QString &source, const QString &target);
// Hard-links existingFile as link, replacing a file at link; failures are only logged. Always true.
bool gfCreateHardLink(const QString &existingFile, const QString &link);
// Creates or empties the file (owner-only, never through a link). Always true.
bool gfTouchFile(const QString &path);
// Makes the folder the capture engine's library folder and the current directory.
bool gfSetLibraryFolder(const QString &folder);
// Removes the folder's content, links themselves and never what they point to. Without removeAll
// files ending in ".log" and the folders stay. False when the folder cannot be opened as a folder.
bool gfRemoveFolderRecursively(const QString &folder, bool removeAll);
// Removes every "lumicaster_*" folder of ours in the temporary directory last modified more than
// 60000 ms ago; links and other users' folders are left alone.
void gfRemoveOldDeploymentFolders(bool removeAll);
// Unloads a library this deployment loaded, by module name (its file name up to ".so").
bool gfUnloadLibrary(const QString &moduleName);
// Logs "Error: messageID= <code>, message= <text>"; an empty text stands for the errno text.
void gfLogSystemError(int code, const QString &text = QString());
// The temporary directory (TMPDIR, else /tmp).
QDir gfTempDir();

// Makes a new private folder (mode 0700) in the temporary directory with names from nextName,
// never reusing an existing entry: a clash takes the next name, up to 5 tries. The absolute path,
// or empty.
QString gfMakeDeploymentFolder(const std::function<QString()> &nextName);
// Whether path is a real folder (no link), ours and mode 0700.
bool gfIsPrivateFolder(const QString &path);

// Seams for tests. A null function restores the default.
// Loads one library (default: QLibrary::load).
void gfSetSharedLibraryLoader(std::function<bool(QLibrary &library)> loader);
// Whether a folder belongs to us (default: owned by the effective user).
void gfSetDeploymentOwnerCheck(std::function<bool(const struct stat &info)> check);
