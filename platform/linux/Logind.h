#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>

// Small calls to the session manager (logind) on a bus; every call is bounded.
namespace platform::logind {

extern const QString kService;
extern const QString kManagerPath;
extern const QString kManagerInterface;
extern const QString kSessionInterface;
extern const QString kSeatInterface;

// The object path of the session this process belongs to; empty (with the bus's error text) when
// it belongs to none or the manager does not answer.
QString ownSessionPath(const QDBusConnection &bus, QString *error);

// One property of an object of the manager; an invalid variant when it cannot be read.
QVariant property(const QDBusConnection &bus, const QString &path, const QString &interface,
                  const QString &name);

// The text of an (id, object path) pair as properties carry it (a session's Seat, a seat's
// ActiveSession); empty when the value is not such a pair.
QString idOfPair(const QVariant &value, QString *path = nullptr);

} // namespace platform::logind
