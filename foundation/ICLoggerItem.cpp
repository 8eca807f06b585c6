#include "ICLoggerItem.h"

#include "TVKVisibleMutexLocker.h"

class ICLoggerItemData : public QSharedData
{
public:
    qint64 threadId = 0;
    qint64 classId = 0;
    int type = -1;
    QString message;
    QDateTime time;
    QString threadName;
};

namespace {
const int gRegistered = qRegisterMetaType<ICLoggerItem>("ICLoggerItem");
}

ICLoggerItem::ICLoggerItem() : d(new ICLoggerItemData)
{
}

ICLoggerItem::ICLoggerItem(qint64 threadId, qint64 classId, int type, const QString &message,
                           const QDateTime &time, const QString &threadName)
    : d(new ICLoggerItemData)
{
    d->threadId = threadId;
    d->classId = classId;
    d->type = type;
    d->message = message;
    d->time = time;
    d->threadName = threadName;
}

// A copy is what a threaded sink receives: Qt copies the item in the logging thread and hands the copy
// over through the sink thread's event queue, which ThreadSanitizer cannot see. Each copy marks its
// end, and the sink takes that mark before it reads the copy (ICLoggerObserver::mpSlotLogEvent).
ICLoggerItem::ICLoggerItem(const ICLoggerItem &other) : d(other.d)
{
    gfVisibleHandOverRelease(this);
}

ICLoggerItem &ICLoggerItem::operator=(const ICLoggerItem &other)
{
    d = other.d;
    gfVisibleHandOverRelease(this);
    return *this;
}

ICLoggerItem::~ICLoggerItem() = default;

qint64 ICLoggerItem::mpGetThreadId() const
{
    return d->threadId;
}
qint64 ICLoggerItem::mpGetClassId() const
{
    return d->classId;
}
int ICLoggerItem::mpGetType() const
{
    return d->type;
}
QString ICLoggerItem::mpGetMessage() const
{
    return d->message;
}
QDateTime ICLoggerItem::mpGetTime() const
{
    return d->time;
}
QString ICLoggerItem::mpGetThreadName() const
{
    return d->threadName;
}
