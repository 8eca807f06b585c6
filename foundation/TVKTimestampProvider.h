#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <atomic>

// Source of frame and audio time stamps: milliseconds as an unsigned 32-bit count that wraps.
// Consumers that keep 64-bit stamps zero-extend the value.
class TVKTimestampProvider
{
public:
    virtual ~TVKTimestampProvider() = default;
    virtual quint32 mpGetTimestamp() = 0;
};

// Local clock: milliseconds since construction.
class TVKTimerTimestampProvider : public TVKTimestampProvider
{
public:
    TVKTimerTimestampProvider() { mvTimer.start(); }
    quint32 mpGetTimestamp() override { return static_cast<quint32>(mvTimer.elapsed()); }

private:
    QElapsedTimer mvTimer;
};

// Forwards to another provider (not owned) so a pipeline keeps one object while the clock behind
// it is chosen or replaced. Without a provider it answers 0. The owner replaces the provider only
// while no reader can still be inside the old one.
class TVKTimestampProxy : public TVKTimestampProvider
{
public:
    explicit TVKTimestampProxy(TVKTimestampProvider *provider) : mvProvider(provider) {}
    quint32 mpGetTimestamp() override
    {
        TVKTimestampProvider *provider = mvProvider.load();
        return provider ? provider->mpGetTimestamp() : 0;
    }
    // Points the proxy at another provider; readers on other threads see the old or the new one.
    void mpSetProvider(TVKTimestampProvider *provider) { mvProvider.store(provider); }

private:
    std::atomic<TVKTimestampProvider *> mvProvider;
};
