#include "MyPlatform.h"

#include <QDateTime>
#include <QHash>
#include <QTimerEvent>
#include <QUuid>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace unifiedprotocol {

namespace {

const char *levelName(int level)
{
    switch (level) {
    case Platform::Info:
        return "info";
    case Platform::Debug:
        return "debug";
    case Platform::Warn:
        return "warn";
    case Platform::Error:
        return "error";
    default:
        return "";
    }
}

// vsnprintf into a buffer that grows until the text fits; the list is copied for every attempt
// because a va_list cannot be reused once vsnprintf has walked it.
std::string formatMessage(const char *format, va_list args)
{
    size_t size = std::max<size_t>(2 * std::strlen(format), 1);
    std::vector<char> buffer;
    for (;;) {
        buffer.resize(size);
        va_list attempt;
        va_copy(attempt, args);
        const int written = std::vsnprintf(buffer.data(), buffer.size(), format, attempt);
        va_end(attempt);
        if (written >= 0 && static_cast<size_t>(written) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(written));
        size = written >= 0 ? static_cast<size_t>(written) + 1 : 2 * size;
    }
}

} // namespace

MyPlatform::MyPlatform() : QObject(nullptr), mLogTag(std::to_string(qHash(QUuid::createUuid().toString(), 0)))
{
    mClock.start();
}

MyPlatform::~MyPlatform()
{
    for (const auto &timer : mTimers)
        killTimer(timer.first);
    mTimers.clear();
}

int MyPlatform::registerTimer(PlatformEventListener *listener, int intervalMs, void *context, bool singleShot)
{
    const int id = startTimer(intervalMs, Qt::CoarseTimer);
    if (id > 0)
        mTimers[id] = TimerEntry{listener, singleShot, context};
    return id;
}

void MyPlatform::unregisterTimer(int timerId)
{
    auto it = mTimers.find(timerId);
    if (it == mTimers.end())
        return;
    killTimer(timerId);
    mTimers.erase(it);
}

int64_t MyPlatform::getElapsedTimeMs()
{
    return mClock.elapsed();
}

void MyPlatform::log(int level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = formatMessage(format, args);
    va_end(args);
    writeLog(level, "[" + mLogTag + "] " + message);
}

std::string MyPlatform::generateUuid()
{
    return QUuid::createUuid().toString().toStdString();
}

std::string MyPlatform::getCurrentTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
}

std::string MyPlatform::getOsName()
{
    return "Windows";
}

void MyPlatform::writeLog(int level, const std::string &text)
{
    std::printf("[%s]\t %s\n", levelName(level), text.c_str());
}

void MyPlatform::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    auto it = mTimers.find(id);
    if (it == mTimers.end()) {
        log(Debug, "[ERROR][MyPlatform::timerEvent] Unknown timer ID %d\n", id);
        return;
    }
    const TimerEntry entry = it->second;
    // Gone from the table before the listener runs, so that it may register a new timer at once.
    if (entry.singleShot) {
        killTimer(id);
        mTimers.erase(it);
    }
    if (entry.listener)
        entry.listener->timerEvent(id, entry.context);
}

} // namespace unifiedprotocol
