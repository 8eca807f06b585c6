// Lumicaster_for_MacOSX: the launcher inside the macOS application bundle. It unpacks the client
// application from the bundle's resources into the user's temporary folder and opens it, passing its
// own arguments on. Progress goes to standard output, one flushed line per message.

#include "ExecutablePath.h"
#include "FileTree.h"
#include "ProcessListing.h"
#include "Subprocess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Arguments passed on to the client, each counted with one separating space.
constexpr size_t kMaxForwardedLength = 511;

struct ClientPaths
{
    std::string folder;
    std::string application;
    std::string executable;
    std::string archive;
};

void say(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A word as the shell would need it: single-quoted, an embedded quote written as '\''.
std::string shellQuoted(const std::string &word)
{
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// An argument vector with the command line it reads as: paths and forwarded arguments quoted.
class Command
{
public:
    Command &word(const std::string &text) { return add(text, text); }
    Command &quoted(const std::string &text) { return add(text, shellQuoted(text)); }

    const std::vector<std::string> &argv() const { return mArgv; }
    const std::string &line() const { return mLine; }

private:
    Command &add(const std::string &argument, const std::string &shown)
    {
        mArgv.push_back(argument);
        mLine += (mLine.empty() ? "" : " ") + shown;
        return *this;
    }

    std::vector<std::string> mArgv;
    std::string mLine;
};

ClientPaths clientPaths(const std::string &temporaryFolder, const std::string &executableFolder)
{
    ClientPaths paths;
    // The temporary folder ends with a separator on macOS: none is added.
    paths.folder = temporaryFolder + "lumicasterclient";
    paths.application = paths.folder + "/lumicaster.app";
    paths.executable = paths.application + "/Contents/MacOS/lumicaster";
    paths.archive = executableFolder + "/../Resources/client.tar.gz";
    return paths;
}

std::optional<std::string> processList()
{
    return readProgramOutput({"ps", "-ax"});
}

// Kills the first listed process that runs the client. False when the list could not be read.
bool killInstance(const std::string &executable)
{
    const std::optional<std::string> listing = processList();
    if (!listing) {
        say("ERROR: fail to open a pipe stream to a process!");
        return false;
    }
    const std::optional<std::string> pidColumn = findProcess(*listing, executable);
    if (!pidColumn) {
        return true; // it ended since the first look
    }
    const std::optional<pid_t> pid = parseProcessId(*pidColumn);
    if (!pid || *pid == getpid()) {
        say("WARNING: the running lumicaster instance has no valid process id and is not killed!");
        return true;
    }
    kill(*pid, SIGKILL);
    return true;
}

// Makes way for a fresh copy of the client: no instance may run from the folder about to be replaced.
bool clearTheWay(const ClientPaths &paths)
{
    const bool folderExists = isDirectory(paths.folder);
    const std::optional<std::string> listing = processList();
    const bool running = listing && findProcess(*listing, paths.executable);
    switch ((folderExists ? 2 : 0) + (running ? 1 : 0)) {
    case 0:
        say("INFO: lumicaster can be launched!");
        return true;
    case 1:
        say("WARNING: a lumicaster instance is already running and will be killed!");
        return killInstance(paths.executable);
    case 2:
        say("WARNING: the lumicaster directory already exists and will be removed!");
        removeTree(paths.folder);
        return true;
    default:
        say("WARNING: a lumicaster instance is already running!");
        return false;
    }
}

// The folder is made afresh and owner-only; when it cannot be (a leftover that would not go away),
// the archive is not unpacked into it.
bool unpack(const ClientPaths &paths)
{
    if (mkdir(paths.folder.c_str(), 0700) != 0) {
        return false;
    }
    Command tar;
    tar.word("tar").word("-xzf").quoted(paths.archive).word("-C").quoted(paths.folder);
    say("INFO: Unpack command: " + tar.line());
    const pid_t pid = startProgram(tar.argv());
    return pid > 0 && waitForProgram(pid);
}

std::vector<std::string> forwardedArguments(int argc, char **argv)
{
    std::vector<std::string> forwarded;
    size_t length = 0;
    for (int i = 1; i < argc; ++i) {
        length += std::strlen(argv[i]) + 1;
        if (length > kMaxForwardedLength) {
            break;
        }
        forwarded.emplace_back(argv[i]);
    }
    return forwarded;
}

// With arguments the client is opened in the background; without, the launcher waits for open.
void launch(const ClientPaths &paths, int argc, char **argv)
{
    say("INFO: Launching Lumicaster application!");
    const bool withArguments = argc > 1;
    Command open;
    open.word("open").word("-a").quoted(paths.application);
    if (withArguments) {
        open.word("--args");
        for (const std::string &argument : forwardedArguments(argc, argv)) {
            open.quoted(argument);
        }
    }
    say("INFO: Launch command: " + open.line() + (withArguments ? " &" : ""));
    const pid_t pid = startProgram(open.argv());
    if (pid > 0 && !withArguments) {
        waitForProgram(pid);
    }
}

} // namespace

int main(int argc, char **argv)
{
    say("Lumicaster Client Unpacker");
    const std::string executableFolder = getExecutablePath(argc, argv);
    const char *temporaryFolder = std::getenv("TMPDIR");
    if (temporaryFolder == nullptr) {
        say("ERROR: memory allocation!");
        return 1;
    }
    const ClientPaths paths = clientPaths(temporaryFolder, executableFolder);
    say("INFO: Lumicaster Client folder: ");
    say(" " + paths.folder);

    if (!clearTheWay(paths)) {
        return 1;
    }
    if (!unpack(paths)) {
        say("ERROR: fail to unpack the client archive!");
        return 1;
    }
    launch(paths, argc, argv);
    return 0;
}
