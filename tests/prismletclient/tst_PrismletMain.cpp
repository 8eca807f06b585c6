// One program for the mirroring session's tests; the first argument names the group CTest runs.
#include "PrismletTestKit.h"

#include <QCoreApplication>
#include <QTest>
#include <cstring>
#include <map>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::map<std::string, QObject *(*)()> groups = {
        {"jpeg", &makeJpegTest},
        {"capture", &makeCaptureTest},
        {"data_client", &makeDataClientTest},
        {"session", &makeSessionTest},
        {"session_e2e", &makeSessionE2eTest},
    };
    if (argc < 2 || !groups.count(argv[1])) {
        std::fprintf(stderr, "usage: %s <group> [QtTest options]\n", argv[0]);
        return 2;
    }
    std::unique_ptr<QObject> test(groups.at(argv[1])());
    argv[1] = argv[0];
    return QTest::qExec(test.get(), argc - 1, argv + 1);
}
