#include "platform/linux/Logind.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <unistd.h>

namespace platform::logind {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kSeatInterface = QStringLiteral("org.freedesktop.login1.Seat");

namespace {

// The manager answers at once; a bus that takes longer is treated as not answering.
constexpr int kCallTimeoutMs = 2000;

} // namespace

QString ownSessionPath(const QDBusConnection &bus, QString *error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                       QStringLiteral("GetSessionByPID"));
    call << quint32(::getpid());
    const QDBusMessage reply = QDBusConnection(bus).call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        if (error)
            *error = reply.errorMessage();
        return QString();
    }
    return reply.arguments().constFirst().value<QDBusObjectPath>().path();
}

QVariant property(const QDBusConnection &bus, const QString &path, const QString &interface,
                  const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << name;
    const QDBusMessage reply = QDBusConnection(bus).call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QString idOfPair(const QVariant &value, QString *path)
{
    if (!value.canConvert<QDBusArgument>())
        return QString();
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType)
        return QString();
    QString id;
    QDBusObjectPath objectPath;
    argument.beginStructure();
    argument >> id >> objectPath;
    argument.endStructure();
    if (path)
        *path = objectPath.path();
    return id;
}

} // namespace platform::logind
