/*
 * Keeps the unread bytes as the tail of one QByteArray, with mvFront counting those already taken.
 * Both forms of read end in skip, which moves the front and decides when the rest is moved down.
 */
#include "ByteQueue.h"

#include <algorithm>
#include <cstring>

void ByteQueue::append(const char *data, int length)
{
    if (length > 0)
        std::memcpy(grow(length), data, size_t(length));
}

char *ByteQueue::grow(int length)
{
    const int before = mvBytes.size();
    mvBytes.resize(before + std::max(length, 0));
    return mvBytes.data() + before;
}

void ByteQueue::dropBack(int length)
{
    // Clamped to the unread bytes, so it can't cut into the part before mvFront.
    mvBytes.resize(mvBytes.size() - std::clamp(length, 0, size()));
    if (isEmpty())
        clear();
}

int ByteQueue::peek(char *data, int length) const
{
    const int n = std::clamp(length, 0, size());
    if (n > 0)
        std::memcpy(data, constData(), size_t(n));
    return n;
}

int ByteQueue::read(char *data, int length)
{
    const int n = peek(data, length);
    skip(n);
    return n;
}

QByteArray ByteQueue::read(int length)
{
    const int n = std::clamp(length, 0, size());
    QByteArray out(constData(), n);
    skip(n);
    return out;
}

QByteArray ByteQueue::readAll()
{
    QByteArray out;
    if (mvFront == 0)
        out.swap(mvBytes);
    else
        out = QByteArray(constData(), size());
    clear();
    return out;
}

void ByteQueue::skip(int length)
{
    mvFront += std::clamp(length, 0, size());
    if (isEmpty()) {
        // With 5000 bytes taken and 6000 left nothing moves; at 5500 taken and 5500 left the rest
        // goes to the start.
        clear();
    } else if (mvFront >= cCompactFloor && mvFront >= size()) {
        mvBytes.remove(0, mvFront);
        mvFront = 0;
    }
}

void ByteQueue::clear()
{
    mvBytes.clear();
    mvFront = 0;
}
