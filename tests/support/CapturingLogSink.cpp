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
    // A list of its own rather than a shared copy: the logging threads go on appending, and the
    // sharing count Qt checks before doing so is read without an order ThreadSanitizer can see.
    std::lock_guard<std::mutex> lock(mvItemsMutex);
    QList<ICLoggerItem> copy = mvItems;
    copy.detach();
    return copy;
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
