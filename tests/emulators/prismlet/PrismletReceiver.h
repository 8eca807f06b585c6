#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The command side of an emulated Prismlet receiver on loopback: it accepts one client at a time
// on 127.0.0.1 (port 0: the system picks), answers the client's requests, answers the alive
// message while asked to, sends commands of its own and records everything that arrives.
class PrismletReceiver
{
public:
    // One message from the client: its code (0 for the alive message) and body, and when it came.
    struct Message
    {
        uint8_t code = 0;
        std::string body;
        int64_t timeMs = 0;
    };

    PrismletReceiver();
    ~PrismletReceiver();

    // Listens and starts serving; false when the socket cannot be had.
    bool start();
    uint16_t port() const { return m_port; }

    // Settings, before or while a client is connected.
    void setExpectGreeting(bool expect) { m_expectGreeting = expect; }
    void setStartAnswer(uint8_t layout) { m_startAnswer = layout; }
    void setAnswerAlive(bool answer) { m_answerAlive = answer; }
    // A silent receiver answers nothing at all (the connection stays open).
    void setSilent(bool silent) { m_silent = silent; }
    void setVersion(uint16_t version) { m_version = version; }
    // The data port its announcement names (5000 unless set).
    void setDataPort(uint16_t port) { m_dataPort = port; }

    // The 128-byte announcement it gives: "VQLP", data port 5000 at 10-11, the version at 88-89,
    // name at 56, byte 97 set (log in with the built-in code); bytes 16-55 hold a pattern that is
    // no name.
    std::string announcement() const;
    static std::string announcement(uint16_t version, uint16_t dataPort, const std::string &name);
    static constexpr uint8_t kKey[4] = {0x5A, 0x17, 0xC3, 0x08};

    // A command of the receiver: prefix, code, body.
    bool sendCommand(uint8_t code, const std::string &body);
    bool sendRaw(const std::string &bytes);

    std::vector<Message> messages() const;
    std::vector<Message> messages(uint8_t code) const;
    // Waits until a message with the code has arrived (count of them at least `count`).
    bool waitForMessage(uint8_t code, int timeoutMs, size_t count = 1) const;
    bool greeted() const { return m_greeted; }
    bool clientConnected() const { return m_clientConnected; }
    // Waits until the client has closed its connection.
    bool waitForClientGone(int timeoutMs) const;

private:
    void serve();
    void serveClient(int fd);
    bool readExactly(int fd, void *buffer, size_t n);
    bool readBody(int fd, uint8_t code, std::string &body);
    void answer(int fd, uint8_t code, const std::string &body);
    bool sendTo(int fd, const std::string &bytes);
    void record(uint8_t code, const std::string &body);

    int m_listenFd = -1;
    std::atomic<int> m_clientFd{-1};
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_expectGreeting{false};
    std::atomic<bool> m_greeted{false};
    std::atomic<bool> m_clientConnected{false};
    std::atomic<uint8_t> m_startAnswer{0x80};
    std::atomic<bool> m_answerAlive{true};
    std::atomic<bool> m_silent{false};
    std::atomic<uint16_t> m_version{298};
    std::atomic<uint16_t> m_dataPort{5000};
    std::mutex m_sendLock;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<Message> m_messages;
    std::thread m_thread;
};

// The discovery side of the emulated receiver: a socket bound to 127.255.255.255 on the query
// port (SO_REUSEADDR) takes the "QLPS" broadcasts and answers each from `answerFrom` with the
// announcement.
class PrismletDiscoveryResponder
{
public:
    PrismletDiscoveryResponder(uint16_t port, std::string announcement,
                               const std::string &answerFrom = "127.0.0.1");
    ~PrismletDiscoveryResponder();

    bool start();
    int queries() const { return m_queries; }

private:
    void serve();

    const uint16_t m_port;
    const std::string m_announcement;
    const std::string m_answerFrom;
    int m_listenFd = -1;
    int m_answerFd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_queries{0};
    std::thread m_thread;
};

// A UDP port that is free on loopback now.
uint16_t freeUdpPort();
