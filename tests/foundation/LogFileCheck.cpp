/*
 * Test support that runs two child processes, a Python checker and a driver executable, and turns
 * what they print into Qt values. The line array filled by gfCheckLog is what gfKinds and
 * gfItemField then read.
 */
#include "LogFileCheck.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

bool gfCheckLog(const QByteArray &content, const QString &form, QJsonArray *lines, QString *error)
{
    QProcess checker;
    checker.start(QStringLiteral("python3"),
                  {QStringLiteral(LUMI_LOG_CHECKER), QStringLiteral("-"), QStringLiteral("--form"), form});
    checker.write(content);
    // Closing the channel gives the checker an end of input after the content; a script that reads
    // to the end would otherwise block until the two-minute timeout.
    checker.closeWriteChannel();
    if (!checker.waitForFinished(120000) || checker.exitStatus() != QProcess::NormalExit ||
        checker.exitCode() != 0) {
        *error = QString::fromUtf8(checker.readAllStandardError()) + checker.errorString();
        return false;
    }
    *lines = QJsonDocument::fromJson(checker.readAllStandardOutput()).object().value("lines").toArray();
    return true;
}

QStringList gfKinds(const QJsonArray &lines)
{
    QStringList kinds;
    for (const QJsonValue &line : lines)
        kinds << line.toObject().value("kind").toString();
    return kinds;
}

QStringList gfItemField(const QJsonArray &lines, const QString &field)
{
    QStringList values;
    for (const QJsonValue &line : lines) {
        const QJsonObject object = line.toObject();
        if (object.value("kind").toString() == QLatin1String("item"))
            values << object.value(field).toVariant().toString();
    }
    return values;
}

DriverRun gfRunDriver(const QStringList &arguments, const QString &folder)
{
    QProcess driver;
    driver.setWorkingDirectory(folder);
    driver.start(QStringLiteral(LUMI_LOG_DRIVER), arguments);
    DriverRun run;
    // On a timeout or crash exitCode keeps its -1, while whatever the driver printed up to then is
    // still collected below.
    if (driver.waitForFinished(60000) && driver.exitStatus() == QProcess::NormalExit)
        run.exitCode = driver.exitCode();
    run.out = driver.readAllStandardOutput();
    run.err = driver.readAllStandardError();
    return run;
}
