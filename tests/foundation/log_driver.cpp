// Runs the logger manager on its own arguments, reports on stderr which sinks it attached, logs one item
// of every type ("probe <word>") and deletes the manager, so all sinks have finished when it exits.
#include "ICLoggerModel.h"
#include "ICLoggerObserver.h"
#include "TVKLoggerManager.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto *manager = new TVKLoggerManager(app.arguments().mid(1));

    for (ICLoggerObserver *sink : manager->mpGetSinks())
        std::fprintf(stderr, "sink %s %d\n", sink->metaObject()->className(), sink->mpGetLevel());
    QString fileName;
    if (manager->mpGetLogFileName(fileName))
        std::fprintf(stderr, "logfile %s\n", qPrintable(fileName));
    ICLoggerModel *model = ICLoggerModel::mpGetInstance();
    std::fprintf(stderr, "minimum %d\n", model->mpGetMinimumLevel());

    for (int type = -1; type <= 5; ++type)
        model->mpLog(type, QStringLiteral("probe ") + ICLoggerModel::mpTypeToString(type), 0);
    delete manager;
    return 0;
}
