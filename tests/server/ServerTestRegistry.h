#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The server's unit test classes share one program; CTest runs it once per class, naming the class.
inline QMap<QString, std::function<std::unique_ptr<QObject>()>> &serverTestRegistry()
{
    static QMap<QString, std::function<std::unique_ptr<QObject>()>> registry;
    return registry;
}

template <typename Test> struct ServerTestRegistration
{
    explicit ServerTestRegistration(const char *name)
    {
        serverTestRegistry().insert(QLatin1String(name), [] { return std::make_unique<Test>(); });
    }
};

#define SERVER_TEST(Class, name) static const ServerTestRegistration<Class> gRegistration##Class(name);
