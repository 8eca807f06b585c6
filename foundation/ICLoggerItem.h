/*
 * Carries one log event from the logging thread to the sinks, read through its getters. Declaring
 * it as a metatype lets it pass through queued signals.
 */
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>

class ICLoggerItemData;

// One log event. Implicitly shared: copies into every sink's event queue share one record.
class ICLoggerItem
{
public:
    ICLoggerItem();
    ICLoggerItem(qint64 threadId, qint64 classId, int type, const QString &message, const QDateTime &time,
                 const QString &threadName);
    ICLoggerItem(const ICLoggerItem &other);
    ICLoggerItem &operator=(const ICLoggerItem &other);
    ~ICLoggerItem();

    qint64 mpGetThreadId() const;
    qint64 mpGetClassId() const;
    int mpGetType() const;
    QString mpGetMessage() const;
    QDateTime mpGetTime() const;
    QString mpGetThreadName() const;

private:
    // ICLoggerItemData is only declared here, so constructors, assignment and destructor must stay
    // in the source file where it is complete.
    QSharedDataPointer<ICLoggerItemData> d;
};

Q_DECLARE_METATYPE(ICLoggerItem)
