#include "Tester.h"

#include "ClientCore.h"

Tester::Tester(ClientCore *aController, int aMode) : QObject(nullptr), mvController(aController), mvMode(aMode) {}

void Tester::mpSetPerformanceTestFile(const QString &aFileName)
{
    mvTestFileName = aFileName;
}

void Tester::mfConnect()
{
    mvController->mpConnectWithBaseUnit();
}
