#pragma once

#include <QByteArray>

// Bytes added at the back and taken from the front, each at a cost linear in the bytes involved:
// taking moves a read position, and what is left is moved down to the start only once the taken part
// is at least as long as the rest, so every byte is moved at most once on average. A backlog read in
// small pieces (a length, then a body) thus costs its size, not its size times the number of pieces.
// Not locked: whoever owns it guards it, as it guarded the array it replaces.
class ByteQueue
{
public:
    int size() const { return mvBytes.size() - mvFront; }
    bool isEmpty() const { return size() == 0; }
    // The bytes not yet taken; valid until the next change.
    const char *constData() const { return mvBytes.constData() + mvFront; }

    void append(const char *data, int length);
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    // Room for length more bytes at the back, for the caller to fill; dropBack gives back what was
    // not filled.
    char *grow(int length);
    void dropBack(int length);

    // Copies up to length bytes from the front, taking them (read) or not (peek); answers how many.
    int peek(char *data, int length) const;
    int read(char *data, int length);
    // A copy of its own, never sharing this queue's storage.
    QByteArray read(int length);
    // Everything, without a copy where nothing was taken yet.
    QByteArray readAll();
    void skip(int length);
    void clear();

private:
    // Below this many taken bytes moving the rest down is not worth it.
    static constexpr int cCompactFloor = 4096;

    QByteArray mvBytes;
    int mvFront = 0;
};
