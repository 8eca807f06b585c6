#pragma once

#include "Platform.h"

#include <QElapsedTimer>
#include <QObject>

#include <map>
#include <string>

namespace unifiedprotocol {

// The library's platform on Qt: framework timers on this object and an elapsed-time clock. It belongs
// to the thread that made it; its timers fire on that thread's event loop.
class MyPlatform : public QObject, public Platform
{
    Q_OBJECT
public:
    MyPlatform();
    ~MyPlatform() override;

    int registerTimer(PlatformEventListener *listener, int intervalMs, void *context,
                      bool singleShot) override;
    void unregisterTimer(int timerId) override;
    int64_t getElapsedTimeMs() override;
    __attribute__((format(printf, 3, 4))) void log(int level, const char *format, ...) override;
    std::string generateUuid() override;
    std::string getCurrentTime() override;
    std::string getOsName() override;

    // Sink of every log line; prints "[level]\t text" to standard output.
    virtual void writeLog(int level, const std::string &text);

    // The tag that starts each of this platform's log lines.
    const std::string &logTag() const { return mLogTag; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct TimerEntry
    {
        PlatformEventListener *listener;
        bool singleShot;
        void *context;
    };

    std::map<int, TimerEntry> mTimers;
    QElapsedTimer mClock;
    std::string mLogTag;
};

} // namespace unifiedprotocol
