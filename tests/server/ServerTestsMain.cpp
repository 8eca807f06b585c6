#include "ServerTestRegistry.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdio>

// Usage: test_server_units <group> [QtTest arguments]
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2 || !serverTestRegistry().contains(QString::fromLatin1(argv[1]))) {
        std::fprintf(stderr, "usage: %s <%s> [QtTest arguments]\n", argv[0],
                     qPrintable(serverTestRegistry().keys().join(QLatin1Char('|'))));
        return 2;
    }
    std::unique_ptr<QObject> test = serverTestRegistry().value(QString::fromLatin1(argv[1]))();
    QStringList arguments = application.arguments();
    arguments.removeAt(1);
    return QTest::qExec(test.get(), arguments);
}
