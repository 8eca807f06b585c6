#pragma once

#include <QtGlobal>

#include <functional>

// The stopwatch (milliseconds) a worker thread of a capture chain times its work with, and how it
// rests afterwards to keep to its CPU-load limit. An empty member means the worker's own: a monotonic
// clock, and its usual sleep. Tests drive both.
struct TVKWorkClock
{
    std::function<qint64()> now;
    std::function<void(int)> rest;

    // The stopwatch's reading: now's, or the monotonic clock's.
    qint64 nowMs() const;
};

// A monotonic clock in milliseconds.
qint64 gfMonotonicMs();
