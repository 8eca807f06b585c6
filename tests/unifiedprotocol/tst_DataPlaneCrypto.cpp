/*
 * Checks the Salsa20 cipher and the VMAC authenticator of the data plane against published test
 * vectors and against Crypto++ called directly. Both objects follow one pattern that the tests
 * lean on: setKey takes base64 text, a 64-bit counter supplies the nonce, and a successful process
 * or computeTag call moves that counter on by one. The order of calls within a test therefore
 * matters, since it decides which counter value a message gets. Other tests cover refused keys,
 * oversized messages, calls without a key and the wrap of the counter.
 */
#include "CryptoPPCryptoFactory.h"

#include <QTest>

#include <cryptopp/aes.h>
#include <cryptopp/vmac.h>

#include <memory>

using namespace unifiedprotocoldataplane;

// Qt's meta-type system must know std::string before addColumn and QFETCH can carry the key texts
// of keysOfWrongLengthAreRefused.
Q_DECLARE_METATYPE(std::string)

namespace {

std::string base64(const QByteArray &raw)
{
    // The text from toBase64 has no line break, while getKey ends its text with one; that is why
    // comparisons with getKey append "\n".
    return raw.toBase64().toStdString();
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Passes one message through the cipher, which uses up one counter value on success. Zero bytes as
// input give back the bare key stream, because XOR with zero changes nothing. A refused call
// yields the text "refused", so that tests can compare it like any other result.
QByteArray salsa(SalsaEncryption &cipher, const QByteArray &input)
{
    QByteArray out(input.size(), '\0');
    if (!cipher.process(reinterpret_cast<const unsigned char *>(input.constData()), uint32_t(input.size()),
                        reinterpret_cast<unsigned char *>(out.data())))
        return "refused";
    return out;
}

// Reference result for the authenticator tests: a 128-bit tag made by Crypto++ itself under
// exactly the nonce passed in. The MAC object is new on each call, so no counter or key carries
// over between calls.
QByteArray directVmac(const QByteArray &key, const QByteArray &nonce, const QByteArray &message)
{
    CryptoPP::VMAC<CryptoPP::AES, 128> mac;
    mac.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte *>(key.constData()), size_t(key.size()),
                     reinterpret_cast<const CryptoPP::byte *>(nonce.constData()), size_t(nonce.size()));
    QByteArray tag(16, '\0');
    mac.CalculateDigest(reinterpret_cast<CryptoPP::byte *>(tag.data()),
                        reinterpret_cast<const CryptoPP::byte *>(message.constData()),
                        size_t(message.size()));
    return tag;
}

// Tags one message with the authenticator's current counter, so two calls with the same message
// work under different nonces. The 16-byte buffer matches the 128-bit tag of directVmac.
QByteArray tagOf(VMACAuthentication &auth, const QByteArray &message)
{
    QByteArray tag(16, '\0');
    if (!auth.computeTag(reinterpret_cast<const unsigned char *>(message.constData()),
                         uint32_t(message.size()), reinterpret_cast<unsigned char *>(tag.data())))
        return "refused";
    return tag;
}

// The Salsa20 key is 32 bytes long and the VMAC key 16; the tests below expect keys one byte
// shorter or longer to be refused.
const QByteArray SalsaKey = hex("F3F4F5F6F7F8F9FAFBFCFDFEFF000102030405060708090A0B0C0D0E0F101112");
const QByteArray VmacKey("abcdefghijklmnop");

} // namespace

// Qt Test runs each private slot as a separate test, and a slot ending in _data supplies the rows
// for the test it is named after. The tests create their own cipher objects, so counters never
// leak from one to another.
class TestDataPlaneCrypto : public QObject
{
    Q_OBJECT
private slots:
    // eSTREAM Salsa20/20, 256-bit key, set 3 vector 243 (nonce 0): 512 zero bytes.
    void salsa20MatchesEstreamVector()
    {
        CryptoPPSalsaEncryption cipher;
        QVERIFY(cipher.setKey(base64(SalsaKey)));
        // No setNonce is needed here: a new cipher starts at counter 0, which is the nonce of the
        // vector.
        const QByteArray stream = salsa(cipher, QByteArray(512, '\0'));
        QCOMPARE(
            stream.mid(0, 64).toHex().toUpper(),
            QByteArray(
                "B4C0AFA503BE7FC29A62058166D56F8F5D27DC246F75B9AD8760C8C39DFD87492D3B76D5D9637F009EADA14458A"
                "52DFB09815337E72672681DDDC24633750D83"));
        // The 512 bytes are eight blocks of 64. After block 0 this compares blocks 3 and 4 (bytes
        // 192 to 319), then block 7, so a block position that failed to advance within the message
        // would show.
        QCOMPARE(
            stream.mid(192, 128).toHex().toUpper(),
            QByteArray(
                "DBBA0683DF48C335A9802EEF0252256354C9F763C3FDE19131A6BB7B85040624B1D6CD4BF66D16F7482236C86"
                "02A6D58505EEDCCA0B77AED574AB583115124B9F0C5F98BAE05E019764EF6B65E0694A904CB9EC9C10C297B1A"
                "B1A6052365BB78E55D3C6CB9F06184BA7D425A92E7E987757FC5D9AFD7082418DD64125CA6F2B6"));
        QCOMPARE(
            stream.mid(448, 64).toHex().toUpper(),
            QByteArray(
                "5A5FB5C8F0AFEA471F0318A4A2792F7AA5C67B6D6E0F0DDB79961C34E3A564BA2EECE78D9AFF45E510FEAB103"
                "0B102D39DFCECB77F5798F7D2793C0AB09C7A04"));
        // The counter counts messages, not blocks: eight blocks in one call cost a single step.
        QCOMPARE(cipher.getNonce(), uint64_t(1));
    }

    // eSTREAM set 6 vector 3: its nonce is the counter 0x288FF65DC42B92F9 in big-endian order. The
    // vector gives the XOR of all 64-byte blocks of 131072 key-stream bytes.
    void salsa20NonceIsBigEndianCounter()
    {
        CryptoPPSalsaEncryption cipher;
        QVERIFY(
            cipher.setKey(base64(hex("0F62B5085BAE0154A7FA4DA0F34699EC3F92E5388BDE3184D72A7DD02376C91C"))));
        cipher.setNonce(0x288FF65DC42B92F9ULL);
        // All 2048 blocks must come from one call. A second call would use the next nonce and
        // begin a different key stream.
        const QByteArray stream = salsa(cipher, QByteArray(131072, '\0'));
        QByteArray digest(64, '\0');
        // Folds the stream into 64 bytes: byte 130, for instance, is XORed into digest[2], since
        // 130 % 64 is 2.
        for (int i = 0; i < stream.size(); ++i)
            digest[i % 64] = char(digest[i % 64] ^ stream[i]);
        QCOMPARE(
            digest.toHex().toUpper(),
            QByteArray(
                "E00EBCCD70D69152725F9987982178A2E2E139C7BCBE04CA8A0E99E318D9AB76F988C8549F75ADD790BA4F81C"
                "176DA653C1A043F11A958E169B6D2319F4EEC1A"));
    }

    // The VMAC draft's vectors for VMAC-AES with 128-bit tags, on the primitive the authenticator uses.
    void vmacMatchesDraftVectors_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("tag");
        QTest::newRow("empty") << QByteArray() << hex("472766C70F74ED23481D6D7DE4E80DAC");
        QTest::newRow("abc") << QByteArray("abc") << hex("4EE815A06A1D71EDD36FC75D51188A42");
        QTest::newRow("abc x16") << QByteArray("abc").repeated(16) << hex("09F2C80C8E1007A0C12FAE19FE4504AE");
        QTest::newRow("abc x100") << QByteArray("abc").repeated(100)
                                  << hex("66438817154850C61D8A412164803BCB");
        // This message is 3,000,000 bytes long, above the 1 MiB that computeTag accepts, so it can
        // only be checked on the primitive.
        QTest::newRow("abc x1000000")
            << QByteArray("abc").repeated(1000000) << hex("2B6B02288FFC461B75485DE893C629DC");
    }

    void vmacMatchesDraftVectors()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, tag);
        // The nonce here has eight bytes, whereas the authenticator uses sixteen, which is another
        // reason to call Crypto++ directly. Comparing hex text keeps a failure readable.
        QCOMPARE(directVmac(VmacKey, "bcdefghi", message).toHex(), tag.toHex());
    }

    // The authenticator's nonce for counter c is c in big-endian order followed by eight zero bytes.
    void authenticatorNonceFollowsCounter_data()
    {
        QTest::addColumn<quint64>("counter");
        QTest::newRow("0") << quint64(0);
        QTest::newRow("3") << quint64(3);
        QTest::newRow("2^63") << quint64(1ULL << 63);
        QTest::newRow("2^64-1, wraps") << quint64(~0ULL);
    }

    void authenticatorNonceFollowsCounter()
    {
        QFETCH(quint64, counter);
        CryptoPPVMACAuthentication auth;
        QVERIFY(auth.setKey(base64(VmacKey)));
        auth.setNonce(counter);
        // Two messages per row show that the second one uses the advanced counter. Starting from
        // 2^64-1, c wraps to 0 for the second message, and getNonce must wrap with it.
        for (quint64 c = counter, i = 0; i < 2; ++i, ++c) {
            QByteArray nonce(16, '\0');
            // Writes the highest byte first. For c = 3 the shifts run from 56 down to 0, so
            // nonce[7] becomes 3 and the other bytes stay zero.
            for (int b = 0; b < 8; ++b)
                nonce[b] = char(c >> (56 - 8 * b));
            QCOMPARE(tagOf(auth, "message"), directVmac(VmacKey, nonce, "message"));
            QCOMPARE(auth.getNonce(), c + 1);
        }
    }

    void keysOfWrongLengthAreRefused_data()
    {
        QTest::addColumn<std::string>("key");
        // The decoded lengths in these rows fit neither the 32-byte cipher key nor the 16-byte
        // authenticator key, so one table serves both classes.
        QTest::newRow("31 bytes") << base64(QByteArray(31, 'k'));
        QTest::newRow("33 bytes") << base64(QByteArray(33, 'k'));
        QTest::newRow("empty") << std::string();
        QTest::newRow("no base64 at all") << std::string("!!!!");
    }

    void keysOfWrongLengthAreRefused()
    {
        QFETCH(std::string, key);
        CryptoPPSalsaEncryption fresh;
        QVERIFY(!fresh.setKey(key));
        std::string text;
        QVERIFY(!fresh.getKey(text));
        QCOMPARE(salsa(fresh, "x"), QByteArray("refused"));

        // A refused key must leave the earlier key and the counter as they were: the first eight
        // bytes still match the vector for SalsaKey at nonce 0.
        CryptoPPSalsaEncryption keyed;
        QVERIFY(keyed.setKey(base64(SalsaKey)));
        QVERIFY(!keyed.setKey(key));
        QCOMPARE(salsa(keyed, QByteArray(64, '\0')).toHex().toUpper().left(16),
                 QByteArray("B4C0AFA503BE7FC2"));

        CryptoPPVMACAuthentication auth;
        QVERIFY(auth.setKey(base64(VmacKey)));
        QVERIFY(!auth.setKey(key));
        // Lengths next to 16 matter only to the authenticator, so they are tried here and not in
        // the shared table.
        QVERIFY(!auth.setKey(base64(QByteArray(15, 'k'))));
        QVERIFY(!auth.setKey(base64(QByteArray(17, 'k'))));
        auth.setNonce(0);
        QCOMPARE(tagOf(auth, "m"), directVmac(VmacKey, QByteArray(16, '\0'), "m"));
    }

    void keyTextsRoundTrip()
    {
        CryptoPPSalsaEncryption cipher;
        // Characters outside the alphabet (line breaks) are skipped.
        std::string wrapped = base64(SalsaKey);
        // The key text has 44 characters, so position 20 puts the line break in the middle of it.
        wrapped.insert(20, "\n");
        QVERIFY(cipher.setKey(wrapped));
        std::string text;
        QVERIFY(cipher.getKey(text));
        // getKey returns the key encoded afresh, not the text given to setKey: the inner line
        // break is gone and one stands at the end.
        QCOMPARE(text, base64(SalsaKey) + "\n");
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(text)), SalsaKey);

        CryptoPPVMACAuthentication auth;
        QVERIFY(auth.setKey(base64(VmacKey)));
        QVERIFY(auth.getKey(text));
        QCOMPARE(text, base64(VmacKey) + "\n");

        std::string out = "kept";
        // A failed decode must not touch its output argument, so "kept" survives.
        QVERIFY(!base64Decode("@@@", out));
        QCOMPARE(out, std::string("kept"));
        const std::string long80(80, 'a');
        QVERIFY(base64Encode(reinterpret_cast<const unsigned char *>(long80.data()), long80.size(), out));
        // 80 bytes encode to 108 characters, enough to need a second line; the first break at
        // index 72 shows that lines hold 72 characters.
        QCOMPARE(out.find('\n'), size_t(72));
    }

    void countersAdvancePerMessageAndOnlyThen()
    {
        CryptoPPSalsaEncryption cipher;
        CryptoPPVMACAuthentication auth;
        unsigned char out[4] = {1, 2, 3, 4};
        unsigned char tag[16] = {};
        // Without a key nothing is touched.
        QVERIFY(!cipher.process(out, 4, out));
        QVERIFY(!auth.computeTag(out, 4, tag));
        QCOMPARE(cipher.getNonce(), uint64_t(0));
        QCOMPARE(auth.getNonce(), uint64_t(0));
        QCOMPARE(out[0], 1);
        QCOMPARE(tag[0], 0);

        QVERIFY(cipher.setKey(base64(SalsaKey)));
        QVERIFY(auth.setKey(base64(VmacKey)));
        cipher.setNonce(41);
        QCOMPARE(cipher.getNonce(), uint64_t(41));
        // An empty message is valid even with null pointers, and it still uses up a counter value.
        QVERIFY(cipher.process(nullptr, 0, nullptr));
        QCOMPARE(cipher.getNonce(), uint64_t(42));
        // Input and output may be the same buffer.
        QVERIFY(cipher.process(out, 4, out));
        QVERIFY(cipher.process(out, 4, out));
        QCOMPARE(cipher.getNonce(), uint64_t(44));

        // Above 1 MiB: refused, counter and output alone.
        std::vector<unsigned char> big(1048577, 7);
        QVERIFY(!cipher.process(big.data(), uint32_t(big.size()), big.data()));
        QVERIFY(!auth.computeTag(big.data(), uint32_t(big.size()), tag));
        QCOMPARE(big.front(), 7);
        QCOMPARE(cipher.getNonce(), uint64_t(44));
        QCOMPARE(auth.getNonce(), uint64_t(0));
        // Exactly 1 MiB is still accepted, which fixes the limit between 1048576 and 1048577
        // bytes.
        QVERIFY(cipher.process(big.data(), 1048576, big.data()));
        QVERIFY(auth.computeTag(nullptr, 0, tag));
        QCOMPARE(auth.getNonce(), uint64_t(1));

        // The largest counter is usable: the message succeeds and the counter wraps to 0.
        cipher.setNonce(~0ULL);
        QVERIFY(cipher.process(out, 4, out));
        QCOMPARE(cipher.getNonce(), uint64_t(0));
        auth.setNonce(~0ULL);
        QVERIFY(auth.computeTag(out, 4, tag));
        QCOMPARE(auth.getNonce(), uint64_t(0));
    }

    void eachMessageStartsItsOwnKeyStream()
    {
        CryptoPPSalsaEncryption sender;
        CryptoPPSalsaEncryption receiver;
        QVERIFY(sender.setKey(base64(SalsaKey)));
        QVERIFY(receiver.setKey(base64(SalsaKey)));
        const QByteArray first = salsa(sender, "first message");
        // Same text, but counter 1 instead of 0, so the ciphertext must differ.
        const QByteArray second = salsa(sender, "first message");
        QVERIFY(first != second);
        // The same process call decrypts, since XOR with the same key stream undoes itself. The
        // receiver has to take messages in sending order, or its counter no longer matches the
        // sender's.
        QCOMPARE(salsa(receiver, first), QByteArray("first message"));
        QCOMPARE(salsa(receiver, second), QByteArray("first message"));

        CryptoPPCryptoFactory factory;
        // The caller owns what the factory creates. New objects have no key, so getKey fails, and
        // their counters start at 0.
        std::unique_ptr<SalsaEncryption> made(factory.createEncryption());
        std::unique_ptr<VMACAuthentication> madeAuth(factory.createAuthentication());
        std::string text;
        QVERIFY(!made->getKey(text) && !madeAuth->getKey(text));
        QCOMPARE(made->getNonce(), uint64_t(0));
        QCOMPARE(madeAuth->getNonce(), uint64_t(0));
    }
};

QTEST_APPLESS_MAIN(TestDataPlaneCrypto)
#include "tst_DataPlaneCrypto.moc"
