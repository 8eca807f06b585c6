// The command client's requests: byte-exact messages against independently built golden bytes,
// the login code, local refusals, the announcement's fix-up and the limits on receiver sizes.
#include "PrismletReceiver.h"
#include "QlpGolden.h"
#include "QlpTestKit.h"

#include <QTest>
#include <cstdlib>
#include <cstring>

using namespace qlptest;

namespace {

std::string announcementOf(uint16_t version)
{
    return PrismletReceiver::announcement(version, 5000, "Room 4.12");
}

std::string capabilityRecord(uint8_t codecs, uint8_t entries)
{
    std::string record(42, '\0');
    record[13] = 0x08;
    record[41] = char(codecs);
    record += std::string(codecs, '\x07');
    record += std::string(1, '\x09') + char(entries);
    record += std::string(size_t(entries) * 20, '\x33');
    record += std::string(256, '\x44');
    return record;
}

std::string forwardReply(uint32_t length)
{
    std::string header(16, '\0');
    header[0] = char(length >> 24);
    header[1] = char(length >> 16);
    header[2] = char(length >> 8);
    header[3] = char(length);
    return command(0xC1, header + std::string(length, 'r'));
}

} // namespace

class TestQlpRequests : public QObject
{
    Q_OBJECT
private slots:
    void messagesMatchTheWireLayout()
    {
        const auto owned = std::make_unique<MemoryConnection>();
        MemoryConnection &c = *owned;
        CmdClient &client = c.client;
        QCOMPARE(answered(
                     c.channel, [&] { return client.Login("alice", "3172"); }, golden::kLoginAnswer),
                 1);
        QCOMPARE(c.channel.commands(), golden::kLogin);

        size_t before = c.channel.commands().size();
        QCOMPARE(answered(
                     c.channel, [&] { return client.LoginEx("alice", "3172", 1, 2, 3, 4); },
                     golden::kLoginExAnswer),
                 1);
        QCOMPARE(sentSince(c.channel, before), golden::kLoginEx);

        before = c.channel.commands().size();
        uint16_t width = 1280, height = 800;
        uint8_t bpp = 16, colorSpace = 2;
        QCOMPARE(answered(
                     c.channel,
                     [&] {
                         return client.SetFrameBuffer(&width, &height, &bpp, &colorSpace, true, 7, 1920, 1080,
                                                      0);
                     },
                     golden::kSetFrameBufferAnswer),
                 0);
        QCOMPARE(sentSince(c.channel, before), golden::kSetFrameBuffer);
        QCOMPARE(int(width), 1024);
        QCOMPARE(int(height), 768);
        QCOMPARE(int(bpp), 15);

        before = c.channel.commands().size();
        std::string reply;
        QCOMPARE(answered(
                     c.channel, [&] { return client.ForwardMessage(7, 5, "hello", &reply, false); },
                     golden::kForwardMessageAnswer),
                 0);
        QCOMPARE(sentSince(c.channel, before), golden::kForwardMessage);
        QCOMPARE(reply, std::string("ok"));

        before = c.channel.commands().size();
        QCOMPARE(answered(
                     c.channel, [&] { return client.PlayVideo(1, 3, "/media/clip.mp4"); },
                     golden::kPlayVideoAnswer),
                 0);
        QCOMPARE(sentSince(c.channel, before), golden::kPlayVideo);
        QCOMPARE(client.GetPlayState(), 0);

        client.SetPlayState(3);
        before = c.channel.commands().size();
        QCOMPARE(answered(
                     c.channel, [&] { return client.SeekVideo(2, 1000000, "/media/clip.mp4"); },
                     golden::kSeekVideoAnswer),
                 0);
        QCOMPARE(sentSince(c.channel, before), golden::kSeekVideo);
    }

    void theAnnouncementCanAskForTheBuiltInCode()
    {
        const auto owned = std::make_unique<MemoryConnection>();
        MemoryConnection &c = *owned;
        QCOMPARE(c.announce(announcementOf(298)), 0);
        QVERIFY(c.received.WantsBuiltInLoginCode());
        QCOMPARE(CmdClient::LoginCodeFor(c.received, "0000"), std::string("3172"));
        qputenv("LUMICASTER_QLP_LOGIN_CODE", "9051");
        const std::string code = CmdClient::LoginCodeFor(c.received, "0000");
        qunsetenv("LUMICASTER_QLP_LOGIN_CODE");
        QCOMPARE(code, std::string("9051"));
        DevAnnounce plain = c.received;
        plain.bytes[97] = 0;
        QCOMPARE(CmdClient::LoginCodeFor(plain, "0000"), std::string("0000"));

        const size_t before = c.channel.commands().size();
        QCOMPARE(answered(
                     c.channel, [&] { return c.client.Login("alice", code.c_str()); }, golden::kLoginAnswer),
                 1);
        QCOMPARE(sentSince(c.channel, before).substr(9 + 52, 4), std::string("9051"));
        QVERIFY(c.log.contains("Login alice xxxx"));
        QCOMPARE(c.log.count("9051"), 0);
    }

    void theAnnouncementIsFixedUp_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("293") << 293 << false;
        QTest::newRow("294") << 294 << true;
        QTest::newRow("295") << 295 << true;
        QTest::newRow("297") << 297 << true;
        QTest::newRow("298") << 298 << false;
    }

    void theAnnouncementIsFixedUp()
    {
        QFETCH(int, version);
        QFETCH(bool, cleared);
        const auto owned = std::make_unique<MemoryConnection>();
        MemoryConnection &c = *owned;
        QCOMPARE(c.announce(announcementOf(uint16_t(version))), 0);
        QCOMPARE(int(c.client.GetReceiverVersion()), version);
        QCOMPARE(int(c.received.DataPort()), 5000);
        QCOMPARE(int(c.received.Field(8)), 0x0102);
        QCOMPARE(c.received.Name(), std::string("Room 4.12"));
        QCOMPARE(int(c.received.bytes[78]), cleared ? 0x41 : 0xC1);
        QCOMPARE(int(c.received.bytes[87]), cleared ? 0 : 0x11);
    }

    void aNameWithoutZeroStopsBeforeTheFlags()
    {
        DevAnnounce announce;
        std::memset(announce.bytes + 56, 'A', 72);
        QCOMPARE(announce.Name(), std::string(22, 'A'));
    }

    void requestsRefusedLocallySendNothing()
    {
        const auto owned = std::make_unique<MemoryConnection>();
        MemoryConnection &c = *owned;
        QCOMPARE(c.client.StopPlayImage(0x80, false), 1);
        QCOMPARE(c.client.StopVideo(0, "x", reinterpret_cast<const uint8_t *>("\0\0\0\0")), 1);
        QCOMPARE(c.client.SetPreBufTime(0, false, true), 0);
        c.client.SetIgnoreNCC(true);
        QCOMPARE(c.client.CheckNCC(), 1);
        QVERIFY(c.channel.commands().empty());

        QCOMPARE(
            answered(
                c.channel, [&] { return c.client.SetPreBufTime(500, false, true); }, command(0x8F, "\x01")),
            1);
        const size_t before = c.channel.commands().size();
        QCOMPARE(c.client.SetPreBufTime(500, false, true), 0);
        QCOMPARE(c.channel.commands().size(), before);
    }

    void inputEventsNeedReceiver298_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("sent");
        QTest::newRow("297") << 297 << false;
        QTest::newRow("298") << 298 << true;
    }

    void inputEventsNeedReceiver298()
    {
        QFETCH(int, version);
        QFETCH(bool, sent);
        const auto owned = std::make_unique<MemoryConnection>();
        MemoryConnection &c = *owned;
        QCOMPARE(c.announce(announcementOf(uint16_t(version))), 0);
        const size_t before = c.channel.commands().size();
        const int refused = -6527005;
        const int touch = c.client.SendTouchEvent(1, 0x0102, 0x0304, 2);
        const int mouse = c.client.SendMouseEvent(true, false, true, -1, 2, 0);
        const int input = c.client.SendInputEvent(1, 30, 0x01020304);
        if (!sent) {
            QCOMPARE(touch, refused);
            QCOMPARE(mouse, refused);
            QCOMPARE(input, refused);
            QCOMPARE(c.client.SetPenAttribute(reinterpret_cast<const uint8_t *>("\x10\x20\x30"), 3), refused);
            QVERIFY(
                QString::fromStdWString(c.client.GetErrorString())
                    .startsWith("Receiver version is too old to support this operation: SetPenAttribute"));
            QCOMPARE(c.channel.commands().size(), before);
            return;
        }
        QVERIFY(touch > 0 && mouse > 0 && input > 0);
        const std::string prefix("qlpcmd\0\0", 8);
        QCOMPARE(sentSince(c.channel, before), prefix + std::string("\xF3\x01\x01\x02\x03\x04\x02\x00", 8) +
                                                   prefix + std::string("\xF2\x05\xFF\x02\x00", 5) + prefix +
                                                   std::string("\xF6\x00\x01\x00\x1E\x01\x02\x03\x04", 9));
    }

    void receiverCountsFillWholeArrays()
    {
        const auto owned = std::make_unique<MemoryConnection>();
        MemoryConnection &c = *owned;
        DeviceCapParam cap;
        QCOMPARE(answered(
                     c.channel, [&] { return c.client.GetDeviceCap(&cap); },
                     command(0x81, capabilityRecord(255, 255))),
                 0);
        QCOMPARE(int(cap.codecCount), 255);
        QCOMPARE(int(cap.entryCount), 255);
        QCOMPARE(int(cap.entries[254][19]), 0x33);
        QCOMPARE(int(cap.tail[255]), 0x44);
        QVERIFY(c.client.IsFrameBufferSetupSupported() == false); // the version is not known yet
        QVERIFY(c.client.IsConnected());
    }

    void aReplyOfOneMebibyteIsTaken()
    {
        const auto owned = std::make_unique<MemoryConnection>();
        MemoryConnection &c = *owned;
        std::string reply;
        QCOMPARE(answered(
                     c.channel, [&] { return c.client.ForwardMessage(1, 0, nullptr, &reply, false); },
                     forwardReply(1 << 20)),
                 0);
        QCOMPARE(reply.size(), size_t(1) << 20);
        QVERIFY(c.client.IsConnected());
    }

    void aLargerReplyEndsTheConnection()
    {
        const auto owned = std::make_unique<MemoryConnection>();
        MemoryConnection &c = *owned;
        std::string reply;
        QCOMPARE(answered(
                     c.channel, [&] { return c.client.ForwardMessage(1, 0, nullptr, &reply, false); },
                     forwardReply((1 << 20) + 1)),
                 -6527003);
        QVERIFY(reply.empty());
        QVERIFY(QString::fromStdWString(c.client.GetErrorString())
                    .startsWith("Out of memory! Failed to allocate 1048577 bytes memory."));
        QVERIFY(waitUntil([&] { return c.client.disconnects.load() == 1; }, 5000));
        QVERIFY(!c.channel.IsConnected());
    }

    void startAndStopFollowTheAnswers()
    {
        const auto owned = std::make_unique<MemoryConnection>();
        MemoryConnection &c = *owned;
        QCOMPARE(answered(
                     c.channel, [&] { return c.client.StartPlayImage(0x80); },
                     command(0x87, std::string(1, '\0'))),
                 0);
        QCOMPARE(c.client.GetPlayState(), 0);
        QCOMPARE(answered(
                     c.channel, [&] { return c.client.StartPlayAckImage(0x80); }, command(0x8D, "\x82")),
                 0x82);
        QCOMPARE(c.client.GetPlayState(), 1);
        QCOMPARE(answered(
                     c.channel, [&] { return c.client.StopPlayImage(0x80, false); }, command(0x89, "\x01")),
                 1);
        QCOMPARE(c.client.GetPlayState(), 0);
    }
};

QObject *makeRequestsTest()
{
    return new TestQlpRequests;
}

#include "tst_Requests.moc"
