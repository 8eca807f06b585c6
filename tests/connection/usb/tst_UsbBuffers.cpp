/*
 * Tests the three containers that carry data between the USB link and its users: a circular byte
 * buffer, a ring of pointers and a list of fixed-size chunks. The first tests pin down limits and
 * wrap-around in one thread with sizes small enough to follow by hand. The last two run one
 * producer against one consumer, each side yielding and trying again when a container is full or
 * empty.
 */
#include "CBlockBuffer.h"

#include <QTest>
#include <thread>

class TestUsbBuffers : public QObject
{
    Q_OBJECT
private slots:
    void circularWriteIsAllOrNothing()
    {
        CBlockCircularBuffer ring(10, "ring");
        QVERIFY(ring.write("abc", 3));
        // A write that does not fit stores nothing at all, so the count stays at 3 and no part of
        // it can turn up in the later read.
        QVERIFY(!ring.write("12345678", 8)); // one byte more than the 7 free
        QCOMPARE(ring.getNumBytesForRead(), 3u);
        QVERIFY(ring.write("1234567", 7)); // exactly the free space
        QCOMPARE(ring.getNumBytesForWrite(), 0u);
        char out[10];
        QVERIFY(ring.read(out, 10, true));
        QCOMPARE(QByteArray(out, 10), QByteArray("abc1234567"));
        QVERIFY(!ring.read(out, 1, true));
    }

    void circularReadWrapsInOrder()
    {
        CBlockCircularBuffer ring(8, "ring");
        char out[8];
        QVERIFY(ring.write("012345", 6));
        QVERIFY(ring.read(out, 5, true));
        // One byte, '5', is left at position 5, and seven more fill the ring. Writing starts at 6
        // and ends at (6 + 7) mod 8 = 5, so the write position meets the read position while the
        // ring is full, not empty.
        QVERIFY(ring.write("6789abc", 7)); // crosses the end of the array
        QCOMPARE(ring.getWritePosition(), 5u);
        // The last argument says whether the read bytes are consumed; with false they stay for the
        // next read.
        QVERIFY(ring.read(out, 8, false));
        QCOMPARE(QByteArray(out, 8), QByteArray("56789abc"));
        QCOMPARE(ring.getNumBytesForRead(), 8u); // not consumed
    }

    void circularPeekByAbsolutePosition()
    {
        CBlockCircularBuffer ring(8, "ring");
        char out[8] = {};
        ring.write("xxxxxx", 6);
        ring.consume(6);
        ring.write("ABCDE", 5);              // read position 6, bytes at 6, 7, 0, 1, 2
        QVERIFY(ring.peekAt(6 + 8, out, 1)); // one capacity ahead names the same byte
        QCOMPARE(out[0], 'A');
        // Runs over the end of the array: positions 7, 0, 1 and 2.
        QVERIFY(ring.peekAt(7, out, 4));
        QCOMPARE(QByteArray(out, 4), QByteArray("BCDE"));
        // Position 3 is where the next write goes and 5 lies just before the read position, so
        // neither holds readable data.
        QVERIFY(!ring.peekAt(3, out, 1)); // not readable
        QVERIFY(!ring.peekAt(5, out, 1));
        ring.consume(5);
        QVERIFY(!ring.peekAt(6, out, 1));
    }

    void ringHoldsOneLessThanItsSlots()
    {
        void *cells[4];
        LockFreeRing ring;
        ringInit(ring, cells, 4);
        int values[4] = {1, 2, 3, 4};
        for (int i = 0; i < 3; ++i)
            QVERIFY(ringPush(ring, &values[i]));
        // One of the four slots stays free, so a full ring can be told from an empty one; the
        // fourth push is refused.
        QVERIFY(!ringPush(ring, &values[3]));
        QCOMPARE(ringSize(ring), 3u);
        void *entry = nullptr;
        // The index counts from the oldest entry, so 2 is the third one pushed and 3 is past the
        // end.
        QVERIFY(ringPeek(ring, 2, &entry));
        QCOMPARE(entry, static_cast<void *>(&values[2]));
        QVERIFY(!ringPeek(ring, 3, &entry));
        QVERIFY(ringPop(ring, &entry));
        QCOMPARE(entry, static_cast<void *>(&values[0]));
        ringDrop(ring);
        ringDrop(ring);
        ringDrop(ring); // empty: nothing happens
        QVERIFY(!ringPop(ring, &entry));
    }

    void bufferListGeometry()
    {
        // The chunk size of 3 is rounded up to 4, and 10 bytes then need three chunks, which gives
        // a capacity of 12.
        CBlockBufferList list(10, "list", 3);
        QCOMPARE(list.chunkSize(), 4u);
        QCOMPARE(list.chunkCount(), 3u);
        QCOMPARE(list.capacity(), 12u);
    }

    void bufferListChunksAndExhaustion()
    {
        CBlockBufferList list(8, "list", 4);
        char *a = nullptr, *b = nullptr, *c = nullptr;
        uint32_t size = 0;
        QVERIFY(list.getWriteChunk(&a, &size));
        QCOMPARE(size, 4u);
        QVERIFY(list.getWriteChunk(&b, &size));
        // Both chunks are handed out. The failed call clears its outputs, so the caller is left
        // with a null pointer and size 0.
        QVERIFY(!list.getWriteChunk(&c, &size));
        QVERIFY(c == nullptr);
        QCOMPARE(size, 0u);
        memcpy(a, "hi", 2);
        list.commitWriteChunk(a, 2);
        char *read = nullptr;
        uint32_t length = 0;
        QVERIFY(list.getReadChunk(&read, &length));
        QCOMPARE(read, a);
        QCOMPARE(length, 2u);
        // Chunk b was handed out but not committed, so it is not offered to the reader.
        QVERIFY(!list.getReadChunk(&read, &length));
        list.releaseReadChunk(a);
        // Only a has been released, so it must be the chunk that comes back.
        QVERIFY(list.getWriteChunk(&c, &size));
        QCOMPARE(c, a);
    }

    void bufferListByteView()
    {
        CBlockBufferList list(12, "list", 4);
        QVERIFY(!list.write("0123456789abcdef", 13)); // more than the free chunks hold
        QVERIFY(list.write("0123456789", 10));        // chunks of 4, 4, 2
        // An empty write succeeds and takes no chunk; none is free at this point.
        QVERIFY(list.write("", 0));
        char out[10];
        // Bytes 3 to 6 lie in two chunks, so the peek has to join them.
        QVERIFY(list.peekAt(3, out, 4));
        QCOMPARE(QByteArray(out, 4), QByteArray("3456"));
        // Bytes 8 to 10 are asked for but the last one written is 9; a partial answer is not
        // given.
        QVERIFY(!list.peekAt(8, out, 3));
        QVERIFY(list.read(out, 5, true));
        QCOMPARE(QByteArray(out, 5), QByteArray("01234"));
        QCOMPARE(list.getNumBytesForRead(), 5u);
        QCOMPARE(list.freeChunks(), 1u); // the first chunk was read to its end
        // Takes the rest of the second chunk and all of the third, which frees both.
        list.consume(5);
        QCOMPARE(list.freeChunks(), 3u);
        list.write("zz", 2);
        list.reset();
        QCOMPARE(list.freeChunks(), 3u);
        QCOMPARE(list.getNumBytesForRead(), 0u);
    }

    // Run under ThreadSanitizer: one producer and one consumer per side, as the link uses them.
    void ringsHandOverBetweenThreads()
    {
        constexpr int kItems = 200000;
        // Room for 16 entries only, so 200000 items must go round the slots many times and both
        // sides can meet a full or an empty ring.
        void *cells[17];
        LockFreeRing ring;
        ringInit(ring, cells, 17);
        // Static because 200000 ints are a large load for the stack.
        static int values[kItems];
        long long sum = 0;
        std::thread consumer([&] {
            for (int got = 0; got < kItems;) {
                void *entry = nullptr;
                if (ringPop(ring, &entry)) {
                    sum += *static_cast<int *>(entry);
                    ++got;
                } else {
                    std::this_thread::yield();
                }
            }
        });
        for (int i = 0; i < kItems; ++i) {
            // The value is written before its address is pushed. The consumer reads it without a
            // lock, so the ring itself has to make the write visible.
            values[i] = i;
            while (!ringPush(ring, &values[i]))
                std::this_thread::yield();
        }
        consumer.join();
        // The sum is 19999900000, which does not fit in 32 bits.
        QCOMPARE(sum, (long long)kItems * (kItems - 1) / 2);
    }

    void bufferListsAndRingsUnderTwoThreads()
    {
        CBlockBufferList list(64 * 16, "list", 64);
        CBlockCircularBuffer bytes(1000, "ring");
        constexpr int kDatagrams = 20000;
        std::thread producer([&] {
            for (int i = 0; i < kDatagrams; ++i) {
                char *chunk = nullptr;
                uint32_t size = 0;
                while (!list.getWriteChunk(&chunk, &size))
                    std::this_thread::yield();
                // Lengths go round from 1 to 64, the full chunk, so both limits are used.
                uint32_t length = 1 + i % 64;
                memset(chunk, char(i), length);
                list.commitWriteChunk(chunk, length);
                char b = char(i);
                while (!bytes.write(&b, 1))
                    std::this_thread::yield();
            }
        });
        bool intact = true;
        for (int i = 0; i < kDatagrams; ++i) {
            char *chunk = nullptr;
            uint32_t length = 0;
            while (!list.getReadChunk(&chunk, &length))
                std::this_thread::yield();
            // Collected in a flag instead of checked on the spot: a failing QVERIFY would return
            // while the producer thread is still joinable, and its destructor would end the
            // program.
            intact = intact && length == uint32_t(1 + i % 64) && chunk[length - 1] == char(i);
            list.releaseReadChunk(chunk);
            char b = 0;
            while (!bytes.read(&b, 1, true))
                std::this_thread::yield();
            intact = intact && b == char(i);
        }
        producer.join();
        QVERIFY(intact);
        // All 16 chunks are back, so none was lost between the two threads.
        QCOMPARE(list.freeChunks(), 16u);
    }
};

QTEST_GUILESS_MAIN(TestUsbBuffers)
#include "tst_UsbBuffers.moc"
