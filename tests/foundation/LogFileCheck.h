#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>

// Runs the independent log-file checker (check_logfile.py) on bytes in the given form ("long" or
// "short"). On success answers true and the parsed lines (objects with "kind" header, item, rule or
// limit); otherwise false and the checker's complaint.
bool gfCheckLog(const QByteArray &content, const QString &form, QJsonArray *lines, QString *error);

// The "kind" of each parsed line, and the "message" of each item line.
QStringList gfKinds(const QJsonArray &lines);
QStringList gfItemField(const QJsonArray &lines, const QString &field);

struct DriverRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the logger-manager driver with the arguments in the folder and waits for it to end.
DriverRun gfRunDriver(const QStringList &arguments, const QString &folder);
