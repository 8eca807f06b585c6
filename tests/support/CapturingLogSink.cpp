#include "CapturingLogSink.h"

#include "ICLoggerModel.h"
#include "TVKVisibleMutexLocker.h"

CapturingLogSink *CapturingLogSink::attach(int level)
{
    auto *sink = new CapturingLogSink(level);
    ICLoggerModel::mpGetInstance()->mpAddObserver(sink, false);
    return sink;
}

void CapturingLogSink::detach()
{
    ICLoggerModel::mpGetInstance()->mpRemoveObserver(this);
}

void CapturingLogSink::mpLogEvent(const ICLoggerItem &item)
{
    if (!mpPasses(item.mpGetType(), mpGetLevel()))
        return;
    TVKVisibleMutexLocker lock(&mvItemsMutex);
    mvItems.append(item);
}

QList<ICLoggerItem> CapturingLogSink::items() const
{
    TVKVisibleMutexLocker lock(&mvItemsMutex);
    // Storage of its own: a shared copy would be handed over through Qt's reference count, which
    // ThreadSanitizer cannot see in Debian's Qt, while the logging thread appends.
    return QList<ICLoggerItem>(mvItems.begin(), mvItems.end());
}

QStringList CapturingLogSink::messages() const
{
    QStringList out;
    for (const ICLoggerItem &item : items())
        out << item.mpGetMessage();
    return out;
}

bool CapturingLogSink::contains(const QString &text) const
{
    for (const QString &m : messages())
        if (m.contains(text))
            return true;
    return false;
}

void CapturingLogSink::clear()
{
    TVKVisibleMutexLocker lock(&mvItemsMutex);
    mvItems.clear();
}
