/*
 * Pushes a fixed amount of data both ways over three channels of a USB link with impaired report
 * pipes and checks that the bytes arrive complete and in order. The main thread plays the client
 * through its ring buffers, while a second thread plays the Button. Each Flow holds one direction
 * of one channel: the writing side draws bytes from a seeded generator, and the reading side
 * regenerates the same bytes to compare. While both threads run, they share a Flow's progress only
 * through its atomic counters. Once the Button's thread is joined, the main thread prints and
 * checks the results.
 */
#include "CapturingLogSink.h"
#include "UsbLinkHarness.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// A reproducible byte stream per channel and direction.
class Generator
{
public:
    // The + 1 gives seed 0 a nonzero state; a state of zero would stay zero through the shifts and
    // yield only zero bytes.
    explicit Generator(uint64_t seed) : mState(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // The state advances once per byte, so the stream does not depend on how it is cut: filling 10
    // and then 6 bytes gives the same as filling 16. The reader relies on this, as its pieces
    // differ from the writer's.
    void fill(char *out, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            mState ^= mState << 13;
            mState ^= mState >> 7;
            mState ^= mState << 17;
            out[i] = char(mState >> 24);
        }
    }

private:
    uint64_t mState;
};

// One direction of one channel: what the writer sent and what the reader got.
struct Flow
{
    Flow(uint64_t seed, uint64_t total) : writer(seed), reader(seed), total(total) {}
    Generator writer, reader;
    uint64_t total;
    // Read by the main thread while the other side's thread works.
    std::atomic<uint64_t> written{0}, read{0};
    // UINT64_MAX means no mismatch so far; otherwise this is the offset at which the first
    // differing piece began, not that of the exact byte.
    uint64_t firstMismatch = UINT64_MAX;
    QCryptographicHash sentHash{QCryptographicHash::Sha256};
    QCryptographicHash receivedHash{QCryptographicHash::Sha256};
    Clock::time_point lastProgress = Clock::now();
    Clock::duration longestStall{};

    // Bytes the writer offers next (at most n), hashed as sent.
    QByteArray produce(size_t n)
    {
        QByteArray bytes(int(std::min<uint64_t>(n, total - written)), 0);
        writer.fill(bytes.data(), size_t(bytes.size()));
        return bytes;
    }
    void sent(const QByteArray &bytes)
    {
        // Hash and count change only once the transport has taken the bytes.
        sentHash.addData(bytes);
        written += uint64_t(bytes.size());
    }
    void received(const char *data, size_t n)
    {
        // An empty read must not count as progress, or polling would hide a stall.
        if (n == 0)
            return;
        QByteArray expected(int(n), 0);
        reader.fill(expected.data(), n);
        if (firstMismatch == UINT64_MAX && memcmp(expected.constData(), data, n) != 0)
            firstMismatch = read;
        receivedHash.addData(data, int(n));
        read += n;
        Clock::time_point now = Clock::now();
        longestStall = std::max(longestStall, now - lastProgress);
        lastProgress = now;
    }
    // Surplus bytes also end the wait; the exact count is compared after the run.
    bool done() const { return read >= total; }
    void noteStall()
    {
        // An unfinished flow has a last gap that no arrival closed, so it is measured here.
        // Silence after the last byte is no stall.
        if (!done())
            longestStall = std::max(longestStall, Clock::now() - lastProgress);
    }
};

uint64_t soakBytes()
{
    bool ok = false;
    uint64_t mb = qEnvironmentVariableIntValue("LUMI_USB_SOAK_MB", &ok);
    // Decimal megabytes per flow: unset, unreadable or 0 gives 20,000,000 bytes, and 5 gives
    // 5,000,000.
    return (ok && mb > 0 ? mb : 20) * 1000 * 1000;
}

} // namespace

class TestUsbTransportSoak : public QObject
{
    Q_OBJECT
private slots:
    void streamsSurviveALossyPipe()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(3);
        UsbLinkHarness link(UsbLinkHarness::Options{});
        link.start();
        QVERIFY(link.waitLinkUp(5000));
        // Set only after the link is up, so that the wait above does not depend on them.
        link.pipe.toButton.setImpairments({0.02, 0.01, 0.02, 0});
        link.pipe.toClient.setImpairments({0.02, 0.01, 0.02, 0});

        const uint64_t total = soakBytes();
        const std::vector<uint8_t> channels{1, 2, 3};
        // Filled before the second thread starts. Later lookups find existing keys and insert
        // nothing, so both threads can use the maps without a lock.
        std::map<uint8_t, std::unique_ptr<Flow>> up, down; // up: client to Button
        for (uint8_t c : channels) {
            up[c] = std::make_unique<Flow>(c, total);
            // Seeds 1 to 3 and 101 to 103 make six different streams, so data delivered to the
            // wrong channel or direction shows up as a mismatch.
            down[c] = std::make_unique<Flow>(100 + c, total);
        }
        auto allDone = [&] {
            for (uint8_t c : channels)
                if (!up[c]->done() || !down[c]->done())
                    return false;
            return true;
        };

        std::atomic<bool> finished{false};
        // The Button's side of the channels runs in its own thread, as a tunnel would.
        std::thread buttonSide([&] {
            while (!finished) {
                bool idle = true;
                for (uint8_t c : channels) {
                    Flow &d = *down[c];
                    // Limits how far the Button writes ahead of the acknowledgements; without it,
                    // the whole stream could be queued at once.
                    if (d.written < d.total && link.button.streamUnacknowledged(c) < (1u << 17)) {
                        QByteArray bytes = d.produce(16384);
                        if (link.button.streamWrite(c, bytes.toStdString())) {
                            d.sent(bytes);
                            idle = false;
                        }
                    }
                    std::string got = link.button.streamRead(c);
                    up[c]->received(got.data(), got.size());
                    idle = idle && got.empty();
                }
                if (idle)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });

        // A flow that hangs ends the loop here, and the byte count check then fails the test.
        const auto deadline = Clock::now() + std::chrono::minutes(8);
        char buffer[16384];
        while (!allDone() && Clock::now() < deadline) {
            bool idle = true;
            for (uint8_t c : channels) {
                Flow &u = *up[c];
                CBlockCircularBuffer &out = link.clientOut(c);
                if (u.written < u.total) {
                    // Capped at the free space the ring reports, because produce has already moved
                    // the generator on when the write is tried.
                    QByteArray bytes = u.produce(std::min<uint32_t>(16384, out.getNumBytesForWrite()));
                    if (!bytes.isEmpty() && out.write(bytes.constData(), uint32_t(bytes.size()))) {
                        u.sent(bytes);
                        idle = false;
                    }
                }
                CBlockCircularBuffer &in = link.clientIn(c);
                uint32_t n = std::min<uint32_t>(sizeof buffer, in.getNumBytesForRead());
                if (n && in.read(buffer, n, true)) {
                    down[c]->received(buffer, n);
                    idle = false;
                }
            }
            if (idle)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // The order matters: the thread uses the link, so it has to end before the link stops, and
        // only after the join may this thread read the Flow fields that are not atomic.
        finished = true;
        buttonSide.join();
        link.stop();

        // Printed before the checks, so that a failing run still shows its figures. The max avoids
        // a division by zero when nothing was sent.
        printf(
            "reports: client %llu (dropped %llu), Button %llu (dropped %llu); resent %.1f %% of packet "
            "bytes\n",
            (unsigned long long)link.pipe.toButton.pushed(), (unsigned long long)link.pipe.toButton.dropped(),
            (unsigned long long)link.pipe.toClient.pushed(), (unsigned long long)link.pipe.toClient.dropped(),
            100.0 * link.resentBytes / std::max<uint64_t>(1, link.newBytes + link.resentBytes));
        for (uint8_t c : channels) {
            for (Flow *f : {up[c].get(), down[c].get()}) {
                f->noteStall();
                const char *dir = f == up[c].get() ? "client->Button" : "Button->client";
                printf(
                    "channel %d %s: sent %llu B sha256 %s, received %llu B sha256 %s, longest stall %.3f s\n",
                    c, dir, (unsigned long long)f->written.load(), f->sentHash.result().toHex().constData(),
                    (unsigned long long)f->read.load(), f->receivedHash.result().toHex().constData(),
                    std::chrono::duration<double>(f->longestStall).count());
            }
        }
        // The client resends a lost packet once per round and starts the next round 3000 ms after
        // the last; a resend that is lost again therefore costs one more round. Random loss does
        // that now and then, so each extra round the client logged extends a channel's allowance.
        std::map<uint8_t, int> extraRounds;
        const QStringList messages = sink->messages();
        sink->detach();
        for (uint8_t c : channels) {
            int rounds = 0;
            for (const QString &m : messages) {
                QRegularExpressionMatch match =
                    QRegularExpression(QStringLiteral("Channel: %1, mvResendPacketListCnt=(\\d+)").arg(c))
                        .match(m);
                if (match.hasMatch())
                    rounds = std::max(rounds, match.captured(1).toInt());
                // A timeout counts as one round past the second at least: 0 becomes 3, and 4
                // becomes 5.
                if (m.contains(QStringLiteral("timeout on packet")) &&
                    m.contains(QStringLiteral("channel %1!").arg(c)))
                    rounds = std::max(rounds, 2) + 1;
            }
            extraRounds[c] = std::max(0, rounds - 2);
            printf("channel %d: client resend rounds beyond the second: %d\n", c, extraRounds[c]);
        }
        fflush(stdout);
        for (uint8_t c : channels) {
            for (Flow *f : {up[c].get(), down[c].get()}) {
                QCOMPARE(f->firstMismatch, UINT64_MAX);
                QCOMPARE(f->read.load(), f->total);
                QCOMPARE(f->receivedHash.result(), f->sentHash.result());
                // The extra time applies only to client->Button, since the counted rounds are the
                // client's resends. Two extra rounds allow 3500 + 6000 = 9500 ms.
                const auto allowed =
                    std::chrono::milliseconds(3500 + (f == up[c].get() ? 3000 * extraRounds[c] : 0));
                QVERIFY2(f->longestStall <= allowed,
                         "a channel stalled for longer than its resend rounds explain");
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestUsbTransportSoak)
#include "tst_UsbTransportSoak.moc"
