#include "TVKLoggerManager.h"

#include "ICConsoleLogger.h"
#include "ICLoggerFile.h"
#include "ICLoggerModel.h"
#include "ICSysLogger.h"

#include <cstdio>

TVKLoggerManager::TVKLoggerManager(const QStringList &arguments) : QObject(nullptr)
{
    qInstallMessageHandler(gfQtMessageHandler);
    mfParseArguments(arguments);
}

TVKLoggerManager::~TVKLoggerManager()
{
    ICLoggerModel *model = ICLoggerModel::mpGetInstance();
    for (ICLoggerObserver *sink : qAsConst(mvSinks))
        model->mpRemoveObserver(sink);
}

void TVKLoggerManager::mfParseArguments(const QStringList &arguments)
{
    bool fileLogging = false;
    bool consoleLogging = false;
    bool sysLogging = false;
    QString fileName = QStringLiteral("baseunit.txt");

    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("-debuglogging")) {
            mvLevel = 0;
            std::printf("The 'debuglogging' command line parameter was passed.\n");
        } else if (argument == QLatin1String("-filelogging")) {
            fileLogging = true;
            std::printf("The 'filelogging' command line parameter was passed.\n");
        } else if (argument == QLatin1String("-logfile")) {
            if (i + 1 >= arguments.size()) {
                std::printf("ERROR: Too few arguments while defining log file name\n");
                break;
            }
            fileName = arguments.at(++i);
            std::printf("The 'logfile' command line parameter was passed.");
        } else if (argument == QLatin1String("-consolelogging")) {
            consoleLogging = true;
            std::printf("The 'consolelogging' command line parameter was passed.");
        } else if (argument == QLatin1String("-syslogging")) {
            sysLogging = true;
            std::printf("The 'syslogging' command line parameter was passed.");
        }
    }
    std::fflush(stdout);

    if (consoleLogging)
        mpEnableConsoleLogging();
    if (fileLogging)
        mpEnableFileLogging(fileName);
    if (sysLogging)
        mpEnableSysLogging();
}

void TVKLoggerManager::mfReplace(ICLoggerObserver *&slot, ICLoggerObserver *sink)
{
    ICLoggerModel *model = ICLoggerModel::mpGetInstance();
    if (slot) {
        mvSinks.removeOne(slot);
        model->mpRemoveObserver(slot);
    }
    sink->mpSetLevel(mvLevel);
    model->mpAddObserver(sink, true);
    slot = sink;
    mvSinks.append(sink);
}

void TVKLoggerManager::mpEnableFileLogging(const QString &fileName)
{
    mfReplace(mvFileSink, new ICLoggerFile(fileName, 4, 0, 0, true));
}

void TVKLoggerManager::mpEnableConsoleLogging()
{
    mfReplace(mvConsoleSink, new ICConsoleLogger);
}

void TVKLoggerManager::mpEnableSysLogging()
{
    mfReplace(mvSysSink, new ICSysLogger);
}

void TVKLoggerManager::mpSetLevel(int level)
{
    if (level == mvLevel)
        return;
    mvLevel = level;
    for (ICLoggerObserver *sink : qAsConst(mvSinks))
        sink->mpSetLevel(level);
}

bool TVKLoggerManager::mpGetLogFileName(QString &fileName) const
{
    const auto *file = static_cast<const ICLoggerFile *>(mvFileSink);
    if (!file || !file->mpIsUsable())
        return false;
    fileName = file->mpGetFileName();
    return true;
}
