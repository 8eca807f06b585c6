// The client's entry point: prepares the process, reads the command line, sets up logging, makes sure
// it is the only instance, deploys the shipped libraries, runs the controller's event loop and shuts
// down in order. Exit codes: 0 normal end (also a second instance), 1 no display or deployment failed,
// 2 usage error.

#include "BaseUnitConnection.h"
#include "CipherLibrary.h"
#include "ClientCore.h"
#include "CommandLine.h"
#include "ConfigCommand.h"
#include "ErrorCodes.h"
#include "GrabixSettings.h"
#include "ICLoggerModel.h"
#include "SharedLibraryDeployment.h"
#include "StartupSteps.h"
#include "TVKCapturingEngineType.h"
#include "TVKCodec.h"
#include "TVKDesktopConfig.h"
#include "TVKLocalCommunication.h"
#include "TVKLoggerManager.h"
#include "TVKVantuCapturingElement.h"
#include "Tester.h"
#include "platform/hid/LumiHid.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

void mfRegisterMetaTypes()
{
    qRegisterMetaType<BaseUnitConnection::OnDisplayState>("BaseUnitConnection::OnDisplayState");
    qRegisterMetaType<BaseUnitConnection::ProtocolType>("BaseUnitConnection::ProtocolType");
    qRegisterMetaType<TVKEncoderSettings>("TVKEncoderSettings");
    qRegisterMetaType<TVKCodecType>("TVKCodecType");
    qRegisterMetaType<TVKCapturingEngineType>("TVKCapturingEngineType");
    qRegisterMetaType<TVKExtendedDesktopMode>("ExtendedDesktopMode");
    qRegisterMetaType<QList<ConfigCommand>>("QList<ConfigCommand>");
    qRegisterMetaType<gChannelID>("gChannelID");
    qRegisterMetaType<unifiedprotocol::ErrorCodes>("unifiedprotocol::ErrorCodes");
}

void mfPrint(const QString &text)
{
    if (text.isEmpty())
        return;
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// OpenSSL for the whole process: set up first, cleaned up after everything else, the application
// object included.
struct OpenSSLScope
{
    OpenSSLScope() { InitOpenSSL(); }
    ~OpenSSLScope() { CleanupOpenSSL(); }
};

void mfShowLoggingMessage(ClientCore &core, TVKLoggerManager &loggerManager)
{
    QString logFile;
    if (!loggerManager.mpGetLogFileName(logFile))
        return;
    const QString text =
        QCoreApplication::translate("message shown at application startup",
                                    "Logging is enabled (level: %1). Log file is saved to %2.")
            .arg(ICLoggerModel::mpTypeToString(loggerManager.mpGetLevel()), logFile);
    core.mpShowUserMessage(text, QStringLiteral("logging"), 10000);
    core.mpSetUserMessageLink(QStringLiteral("logging"), QFileInfo(logFile).absolutePath());
}

void mfConfigureController(ClientCore &core, const CommandLineOptions &options)
{
    if (options.capturingEngineType != 0) {
        gfLog(gLogDebug, QStringLiteral("Setting capturing mode due to environment variable or command line "
                                        "option to %1.")
                             .arg(options.capturingEngineType));
        core.mpSetCapturingEngineType(static_cast<TVKCapturingEngineType>(options.capturingEngineType));
    }
    if (!options.gstreamerSource.isEmpty())
        core.mpSetGStreamerSource(options.gstreamerSource);
    if (options.hybridConnectionMode) {
        core.mpSetConnectionMode(3);
        if (!options.baseUnitAddress.isEmpty())
            core.mpSetBaseUnitAddress(options.baseUnitAddress, options.baseUnitPort);
    }
}

std::unique_ptr<Tester> mfStartTester(ClientCore &core, const CommandLineOptions &options)
{
    const int mode = options.testerMode();
    if (mode < 0)
        return nullptr;
    auto tester = std::make_unique<Tester>(&core, mode);
    if (mode == 1)
        tester->mpSetPerformanceTestFile(options.bandwidthTestFileName);
    tester->mfConnect();
    return tester;
}

// After the event loop: the controller goes before the capture engine, the libraries and the HID
// library it may still use; once nothing captures, the system settings taken at start are put back.
void mfShutDown(std::unique_ptr<Tester> &tester, std::unique_ptr<ClientCore> &core, bool fileLogging)
{
    gfLog(gLogDebug, QStringLiteral("Event loop ended."));
    tester.reset();
    core.reset();
    gfLog(gLogDebug, QStringLiteral("Releasing Grabix dll."));
    TVKVantuCapturingElement::mpReleaseGrabix();
    GrabixSystemSettings::mpRestore();
    gfUnloadSharedLibraries(fileLogging);
}

int mfRun(QApplication &application, CommandLineOptions options, TVKLoggerManager &loggerManager)
{
    QTranslator translator;
    gfInstallTranslation(translator);

    auto *channel = new TVKLocalCommunication(QLatin1String(ClientCore::kSingleInstanceName));
    if (!gfCheckSingleInstance(*channel)) {
        gfLeaveAsSecondInstance();
        delete channel;
        return gExitNormal;
    }

    if (gfEnvironmentNumber("LUMICASTERHYBRID") > 0) {
        gfLog(gLogDebug,
              QStringLiteral("The LUMICASTERHYBRID environment variable exists and is bigger than 0. "
                             "Therefore, hybrid connection mode is enabled."));
        options.hybridConnectionMode = true;
    }
    const bool hookInjection = gfEnvironmentNumber("LUMICASTER_DISABLEDLLINJECTION") <= 0;
    gfLog(gLogDebug, QStringLiteral("Disable DLL injection? %1")
                         .arg(hookInjection ? QStringLiteral("No") : QStringLiteral("Yes")));

    QString logFile;
    const bool fileLogging = loggerManager.mpGetLogFileName(logFile);
    QString error;
    if (!gfDeploySharedLibraries(fileLogging, fileLogging ? logFile : QString(), &error, hookInjection)) {
        gfLog(gLogError, QStringLiteral("Could not load Dlls from temp folder. Error: <<%1>>.").arg(error));
        QMessageBox::critical(nullptr, QObject::tr("Error"), error, QMessageBox::Ok);
        delete channel;
        return gExitDeploymentFailed;
    }
    gfLog(gLogDebug, QStringLiteral("Dlls copied to temp folder successfully."));

    auto core = std::make_unique<ClientCore>(options.autoShow, options.usbAudioEnabled,
                                             options.noVersionCheck, &loggerManager, channel,
                                             options.batteryStatistics, options.batteryThreshold);
    mfShowLoggingMessage(*core, loggerManager);
    mfConfigureController(*core, options);
    std::unique_ptr<Tester> tester = mfStartTester(*core, options);
    if (options.avSyncTest)
        core->mpSetAVSyncTestEnabled(true);
    if (options.codecStatistics)
        core->mpSetEncodingStatisticsEnabled(true);
    if (!options.connectionDisabled)
        core->mpConnectWithBaseUnit();

    gfLog(gLogDebug, QStringLiteral("Starting event loop."));
    application.exec();
    mfShutDown(tester, core, fileLogging);
    return gExitNormal;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString displayProblem = gfDisplayProblem(arguments);
    if (!displayProblem.isEmpty()) {
        std::fprintf(stderr, "%s\n", displayProblem.toLocal8Bit().constData());
        return gExitNoDisplay;
    }

    // Before anything captures: the display and composition settings the capture engine may change.
    GrabixSystemSettings::mpBackup();
    OpenSSLScope openSSL;
    QApplication application(argc, argv);
    lumihid_init();
    mfRegisterMetaTypes();
    gfSetApplicationIdentity();
    QApplication::setQuitOnLastWindowClosed(false);

    const bool shiftHeld = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    CommandLineResult parsed = gfParseCommandLine(QCoreApplication::arguments());
    mfPrint(parsed.output);
    if (!parsed.mpProceed()) {
        lumihid_exit();
        return parsed.exitCode;
    }
    parsed.options.loggingEnabled = parsed.options.loggingEnabled || shiftHeld;

    auto loggerManager = std::make_unique<TVKLoggerManager>(QCoreApplication::arguments());
    gfSetUpLogging(*loggerManager, parsed.options.loggingEnabled, parsed.options.logLevel);
    for (const QString &line : parsed.logLines)
        gfLog(gLogDebug, line);
    gfWriteStartBanner(QLatin1String(ClientCore::kClientVersion));
    gfSetGStreamerPluginPath();

    const int code = mfRun(application, parsed.options, *loggerManager);
    lumihid_exit();
    gfLog(gLogDebug, QStringLiteral("Exiting application."));
    loggerManager.reset();
    return code;
}
