#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The data side of an emulated Prismlet receiver on 127.0.0.1 (port 0: the system picks): it
// accepts one data connection at a time, checks the "SenderId" packet and its key, parses and
// checks each frame record, keeps its fields and payload and acknowledges it (at once, after a
// delay, or not at all).
class PrismletDataReceiver
{
public:
    struct Record
    {
        uint8_t bpp = 0, codec = 0;
        uint32_t timestamp = 0;
        uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        uint32_t rawSize = 0, checksum = 0, rawSize2 = 0;
        uint32_t serial = 0;
        uint8_t layout = 0;
        uint16_t one1 = 0, one2 = 0;
        bool valid =
            false; // magic, "VSMK", 20070810, checksum, zero padding and "IBTAIL" all as they must be
        std::string payload;
        std::string header; // the 46 header bytes as received
    };

    explicit PrismletDataReceiver(std::string key);
    ~PrismletDataReceiver();

    bool start();
    uint16_t port() const { return m_port; }

    // 0: acknowledge each record at once; > 0: after that many ms; < 0: never.
    void setAckDelayMs(int ms) { m_ackDelayMs = ms; }
    // Greets each new data connection with a 12-byte "qlpib" message (an acknowledgement of serial
    // 0), as a client that waits for the receiver's greeting needs.
    void setGreetOnAccept(bool greet) { m_greetOnAccept = greet; }
    // Sends an acknowledgement of its own (any serial) on the current connection.
    bool sendAck(uint32_t serial);
    // Closes the current data connection; with accept false no new one is accepted.
    void dropConnection(bool acceptAgain);

    std::vector<Record> records() const;
    bool waitForRecords(size_t count, int timeoutMs) const;
    // SenderId packets seen, and how many of them carried the right key.
    int senderIds() const { return m_senderIds; }
    int goodSenderIds() const { return m_goodSenderIds; }
    int connections() const { return m_connections; }
    bool waitForConnections(int count, int timeoutMs) const;
    // Most records ever received and not yet acknowledged at one time.
    int maxUnacknowledged() const { return m_maxUnacked; }
    // A protocol fault seen (bad SenderId, bad record); empty when none.
    std::string fault() const;

private:
    void serve();
    void serveClient(int fd);
    bool parse(std::string &buffer, bool &greeted);
    void sendDueAcks(int fd, bool all);
    static bool sendAckTo(int fd, uint32_t serial);
    void setFault(const std::string &text);

    const std::string m_key;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<int> m_clientFd{-1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_accept{true};
    std::atomic<int> m_ackDelayMs{0};
    std::atomic<bool> m_greetOnAccept{false};
    std::atomic<int> m_senderIds{0}, m_goodSenderIds{0}, m_connections{0}, m_maxUnacked{0};
    std::deque<std::pair<uint32_t, int64_t>> m_pendingAcks; // serve thread only
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<Record> m_records;
    std::string m_fault;
    std::thread m_thread;
};
