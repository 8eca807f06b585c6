#pragma once

#include <QObject>
#include <QString>

class ClientCore;

// Placeholder for the test driver: it only asks the controller to connect. The complete driver replaces
// this file and Tester.cpp.
class Tester : public QObject
{
    Q_OBJECT
public:
    // Modes: 0 connection test, 1 bandwidth test, 2 extended-desktop test.
    Tester(ClientCore *aController, int aMode);

    void mpSetPerformanceTestFile(const QString &aFileName);
    void mfConnect();

private:
    ClientCore *mvController;
    int mvMode;
    QString mvTestFileName;
};
