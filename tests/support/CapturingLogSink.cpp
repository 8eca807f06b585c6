#include "CapturingLogSink.h"

#include "ICLoggerModel.h"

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
    std::lock_guard<std::mutex> lock(mvItemsMutex);
    mvItems.append(item);
}

QList<ICLoggerItem> CapturingLogSink::items() const
{
    std::lock_guard<std::mutex> lock(mvItemsMutex);
    return mvItems;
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
    std::lock_guard<std::mutex> lock(mvItemsMutex);
    mvItems.clear();
}
