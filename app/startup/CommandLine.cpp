/*
 * Turns the argument list into a result that holds option values, text to print, lines to log
 * later and an exit code. Two tables drive it: one for switches that set a bool, one for switches
 * that hand the next argument to a small function. The parser walks the arguments once, tries the
 * bool table first and then the valued one, and stops as soon as a step sets an exit code.
 * Printing and logging are left to the caller, so parsing can run before logging exists.
 */
#include "CommandLine.h"

#include "ICLoggerModel.h"

#include <functional>
#include <vector>

int CommandLineOptions::testerMode() const
{
    // Several test flags can be set at once, so the order of these checks is the precedence.
    // -avsynctest has no mode here and alone gives -1.
    if (connectionTest)
        return 0;
    if (bandwidthTest)
        return 1;
    if (extendedDesktopTest)
        return 2;
    return -1;
}

namespace {

QString mfPassedLine(const char *name)
{
    // The name comes without its leading dash, which is why Flag keeps a separate log word.
    return QStringLiteral("The '%1' command line parameter was passed.").arg(QLatin1String(name));
}

// A switch without a value: what it sets and the word of its log line.
struct Flag
{
    const char *name;
    // May differ from the switch itself: -test is logged as "bandwidthtest".
    const char *logWord;
    // A pointer to member lets one loop in gfParseCommandLine write a different field for each
    // row.
    bool CommandLineOptions::*value;
    // False for a switch that turns a default off: -disableUSBAudio clears usbAudioEnabled.
    bool setTo;
};

// Two rows may share a field, as -test and -bandwidthtest do; the log then does not show which was
// typed.
const Flag kFlags[] = {
    {"-hybridconnectionmode", "hybridconnectionmode", &CommandLineOptions::hybridConnectionMode, true},
    {"-autoshow", "autoshow", &CommandLineOptions::autoShow, true},
    {"-enablelogging", "enablelogging", &CommandLineOptions::loggingEnabled, true},
    {"-disableUSBAudio", "disableUSBAudio", &CommandLineOptions::usbAudioEnabled, false},
    {"-test", "bandwidthtest", &CommandLineOptions::bandwidthTest, true},
    {"-bandwidthtest", "bandwidthtest", &CommandLineOptions::bandwidthTest, true},
    {"-connectiontest", "connectiontest", &CommandLineOptions::connectionTest, true},
    {"-extendedDesktopTest", "extendedDesktopTest", &CommandLineOptions::extendedDesktopTest, true},
    {"-avsynctest", "avsynctest", &CommandLineOptions::avSyncTest, true},
    {"-noversioncheck", "noversioncheck", &CommandLineOptions::noVersionCheck, true},
    {"-batterymonitor", "batterymonitor", &CommandLineOptions::batteryStatistics, true},
    {"-disableconnection", "disableconnection", &CommandLineOptions::connectionDisabled, true},
    {"-codecstatistics", "codecstatistics", &CommandLineOptions::codecStatistics, true},
};

// A switch with a value. apply stores the value and gives the log line (empty: none); on a value it
// refuses it leaves the exit code and the printed text in the result.
struct Valued
{
    const char *name;
    // Printed when the switch is the last argument. It ends with its own newline, since output is
    // joined without separators.
    const char *missingText;
    std::function<QString(const QString &value, CommandLineResult &result)> apply;
};

// A decimal number within [low, high]; otherwise prints the invalid-value text.
bool mfNumber(const QString &value, const char *name, int low, int high, int &number,
              CommandLineResult &result)
{
    // number is written only on success, so a refused value leaves the caller's variable as it
    // was. For the range 1 to 65535, "7000" is stored, "70000" parses but fails the range test,
    // and "12x" fails the conversion.
    bool ok = false;
    const int parsed = value.toInt(&ok, 10);
    if (!ok || parsed < low || parsed > high) {
        // Both texts go into one arg call, so a "%2" typed inside the value is printed as it is
        // and not replaced by the name.
        result.output += QStringLiteral("ERROR: Invalid value \"%1\" for %2.\n").arg(value, QLatin1String(name));
        result.exitCode = gExitUsage;
        return false;
    }
    number = parsed;
    return true;
}

const std::vector<Valued> &mfValuedSwitches()
{
    using R = CommandLineResult;
    // Built on the first call and kept, so the reference handed out stays valid and later calls
    // cost nothing.
    static const std::vector<Valued> switches = {
        {"-osText", "ERROR: Too few arguments while defining the on screen text.\n",
         [](const QString &v, R &r) {
             r.options.osText = v;
             return QStringLiteral("OSText %1 was passed.").arg(v);
         }},
        {"-osColor", "ERROR: Too few arguments while defining the on screen color.\n",
         [](const QString &v, R &r) {
             r.options.osColor = v;
             return QStringLiteral("OSColor %1 was passed.").arg(v);
         }},
        {"-osContent", "ERROR: Too few arguments while defining the on screen content.\n",
         [](const QString &v, R &r) {
             r.options.osContent = v;
             return QStringLiteral("OSContentType %1 was passed.").arg(v);
         }},
        {"-osResolution", "ERROR: Too few arguments while defining the on screen resolution.\n",
         [](const QString &v, R &r) {
             // Without an "x" the whole text is the width and the height stays 0.
             const QStringList parts = v.split(QLatin1Char('x'));
             // value() gives an empty string for a missing part and toInt gives 0 for text that is
             // no number, so nothing is refused here: "1920x1080" gives 1920 and 1080, "wide"
             // gives 0 and 0.
             r.options.osWidth = parts.value(0).toInt();
             r.options.osHeight = parts.value(1).toInt();
             return QStringLiteral("OSResolution %1 was passed.").arg(v);
         }},
        {"-baseunitaddress", "ERROR: Too few arguments while defining base unit address.\n",
         [](const QString &v, R &r) {
             r.options.baseUnitAddress = v;
             return QStringLiteral("Base unit address %1 was passed.").arg(v);
         }},
        {"-baseunitport", "ERROR: Too few arguments while defining base unit port.\n",
         [](const QString &v, R &r) {
             // Parsed as an int first because the field has only 16 bits; the range check makes
             // the cast below lossless.
             int port = 0;
             if (!mfNumber(v, "-baseunitport", 1, 65535, port, r))
                 return QString();
             r.options.baseUnitPort = quint16(port);
             return QStringLiteral("Base unit port %1 was passed.").arg(port);
         }},
        {"-bandwidthtestfilename", "ERROR: Too few arguments while specifying bandwidth test filename.\n",
         [](const QString &v, R &r) {
             r.options.bandwidthTestFileName = v;
             return mfPassedLine("bandwidthtestfilename");
         }},
        {"-batterythreshold", "ERROR: Too few arguments while specifying the battery threshold.\n",
         [](const QString &v, R &r) {
             // Writes straight into the option; a refused value leaves the default of 10 in place.
             if (!mfNumber(v, "-batterythreshold", 0, 100, r.options.batteryThreshold, r))
                 return QString();
             return mfPassedLine("batterythreshold");
         }},
        {"-gstreamersource", "ERROR: Too few arguments while defining gstreamer source.\n",
         [](const QString &v, R &r) {
             r.options.gstreamerSource = v;
             return QStringLiteral("gstreamer source %1 was passed.").arg(v);
         }},
        {"-capturingenginetype", "ERROR: Too few arguments while specifying the capturing engine.\n",
         [](const QString &v, R &r) {
             const QStringList words = {QStringLiteral("tvk"), QStringLiteral("vantu_basic"),
                                        QStringLiteral("vantu_advanced")};
             // The position in the list decides the stored number: "tvk" gives 1, "vantu_basic" 2
             // and "vantu_advanced" 3, while 0 stays free for "not given". Reordering the words
             // changes what is stored.
             const int index = words.indexOf(v);
             if (index < 0) {
                 r.output += QStringLiteral("ERROR: Unknown capturing engine specified.\n");
                 r.exitCode = gExitUsage;
                 return QString();
             }
             r.options.capturingEngineType = index + 1;
             return mfPassedLine("capturingenginetype");
         }},
        {"-loglevel", "ERROR: Too few arguments while defining log level.\n",
         [](const QString &v, R &r) {
             const int level = ICLoggerModel::mpTypeFromString(v);
             if (level == gLogStatus) {
                 r.output += QStringLiteral("ERROR: \"%1\" is not a known log level.\n").arg(v);
                 r.exitCode = gExitUsage;
             } else {
                 r.options.logLevel = level;
             }
             // Empty on both paths, so an accepted level adds no log line either.
             return QString();
         }},
    };
    return switches;
}

} // namespace

CommandLineResult gfParseCommandLine(const QStringList &arguments)
{
    CommandLineResult result;
    // Index 0 is the program's own name. When a refusal ends the loop, the options and log lines
    // gathered so far stay in the result.
    for (int i = 1; i < arguments.size() && result.mpProceed(); ++i) {
        const QString &argument = arguments[i];
        bool known = false;
        for (const Flag &flag : kFlags) {
            if (argument == QLatin1String(flag.name)) {
                result.options.*flag.value = flag.setTo;
                result.logLines << mfPassedLine(flag.logWord);
                known = true;
                break;
            }
        }
        if (known)
            continue;
        for (const Valued &valued : mfValuedSwitches()) {
            if (argument != QLatin1String(valued.name))
                continue;
            known = true;
            if (i + 1 >= arguments.size()) {
                result.output += QLatin1String(valued.missingText);
                result.exitCode = gExitUsage;
                break;
            }
            // Advancing i here keeps the value from being read as a switch: in "-baseunitport 7000
            // -autoshow", i goes from 1 to 2, and the outer loop carries on at 3.
            const QString line = valued.apply(arguments[++i], result);
            // An empty line means a refusal or a switch that logs nothing; the loop condition
            // tells them apart through the exit code.
            if (!line.isEmpty())
                result.logLines << line;
            break;
        }
        if (!known)
            result.output += QStringLiteral("ERROR: Invalid switch \"%1\"\n").arg(argument);
    }
    return result;
}
