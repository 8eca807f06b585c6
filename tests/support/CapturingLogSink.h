#pragma once

#include "ICLoggerObserver.h"

#include <QList>
#include <QStringList>
#include <mutex>

// A log sink that keeps every item it accepts, for tests that check what was logged.
// Attach it to the default model with CapturingLogSink::attach; the model owns it from then on.
class CapturingLogSink : public ICLoggerObserver
{
    Q_OBJECT
public:
    explicit CapturingLogSink(int level = 0) : ICLoggerObserver(level, QStringLiteral("CapturingLogSink")) {}

    // Creates a sink at the level and attaches it to the default model, in the logging thread.
    static CapturingLogSink *attach(int level = 0);
    // Detaches (and so deletes) the sink.
    void detach();

    QList<ICLoggerItem> items() const;
    QStringList messages() const;
    // Whether any accepted message contains the text.
    bool contains(const QString &text) const;
    void clear();

    void mpInitialize() override {}
    void mpLogEvent(const ICLoggerItem &item) override;
    void mpFinalize() override {}

private:
    // A standard mutex, which ThreadSanitizer sees: sinks are called from many threads.
    mutable std::mutex mvItemsMutex;
    QList<ICLoggerItem> mvItems;
};
