/*
 * The tests pin down both directions of the JSON code: gfJsonParse turns text into a variant tree
 * with a success flag, and gfJsonSerialize turns a tree into bytes. Tables of rows fix the
 * accepted texts, the resulting variant types, the nesting limit, the exact bytes written and the
 * values that make a write fail. Two further tests chain the directions: one sends text through
 * reader, writer and reader again, the other sends generated trees through the writer, a python3
 * process and the reader.
 */
#include "Json.h"

#include <QDate>
#include <QPoint>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Compares trees by their serialised text, so 5 as qlonglong and as qulonglong count as equal
// while 2 and 2.0 do not.
QByteArray canonical(const QVariant &tree)
{
    // The marker is no JSON text, so a tree that can't be written never equals one that can. Two
    // such trees would equal each other, so the round trip verifies the write of each generated
    // tree before it compares.
    bool ok = false;
    const QByteArray text = gfJsonSerialize(tree, ok);
    return ok ? text : QByteArrayLiteral("<unserialisable>");
}

// nested(3, "[", "]") gives "[[[]]]". The innermost pair stays empty, which suits arrays; objects
// need a key and a value, so their rows build the text themselves.
QString nested(int depth, const QString &open, const QString &close)
{
    return open.repeated(depth) + close.repeated(depth);
}

// Random trees of every kind the reader produces. Doubles stay in the range where Python writes
// them with a decimal point (the reader takes an integer text with an exponent as 0).
class TreeGenerator
{
public:
    // A fixed seed gives the same sequence of random numbers in each run, so a failing tree can be
    // reproduced.
    explicit TreeGenerator(quint32 seed) : mRandom(seed) {}

    // Kinds 0 to 5 are leaves, 6 and 7 are containers. From depth 4 on only leaves are drawn, so a
    // tree started at depth 0 has at most four levels of containers and the recursion ends.
    QVariant tree(int depth)
    {
        const int kind = depth >= 4 ? mRandom.bounded(6) : mRandom.bounded(8);
        switch (kind) {
        case 0:
            return QVariant();
        case 1:
            return mRandom.bounded(2) == 1;
        case 2:
            // The shift leaves 63 bits, 0 to 2^63-1. Negating and then subtracting 1 maps them to
            // -1 down to -2^63, the whole negative range, without overflow.
            return -static_cast<qlonglong>(mRandom.generate64() >> 1) - 1;
        case 3:
            // The second random number shifts by 0 to 63 bits, so short numbers turn up as well;
            // unshifted values would nearly all have 19 or 20 digits.
            return static_cast<qulonglong>(mRandom.generate64() >> mRandom.bounded(64));
        case 4:
            // The power runs from -3 to 14, so the magnitude is at most 5e13, well under the 1e16
            // from which Python writes an exponent.
            return (mRandom.generateDouble() - 0.5) * std::pow(10.0, mRandom.bounded(-3, 15));
        case 5:
            return text();
        case 6: {
            QVariantList list;
            // The count is drawn once, as the loop starts: 0 to 4 elements, so empty lists occur
            // too.
            for (int i = mRandom.bounded(5); i > 0; --i)
                list.append(tree(depth + 1));
            return list;
        }
        default: {
            QVariantMap map;
            // A key drawn twice replaces its earlier value, so the map can end up with fewer
            // entries than were drawn.
            for (int i = mRandom.bounded(5); i > 0; --i)
                map.insert(text(), tree(depth + 1));
            return map;
        }
        }
    }

private:
    QString text()
    {
        // Characters that need an escape or several UTF-8 bytes stand beside plain and structural
        // ones. The two surrogate halves must stay next to each other and in this order, because
        // the loop below copies them as a pair.
        static const QString alphabet =
            QStringLiteral("ab Z09\"\\/\b\f\n\r\t\x01\x1f\u00e9\u20ac{}[]:,") + QChar(0) + QChar(0xD83D) +
            QChar(0xDE00);
        QString result;
        for (int i = mRandom.bounded(8); i > 0; --i) {
            const int at = mRandom.bounded(alphabet.size());
            // Half a surrogate pair has no UTF-8 form and would not survive the trip. The high
            // half therefore brings its partner along, and drawing the low half adds nothing,
            // which makes the text shorter than the number of draws.
            if (alphabet.at(at).isHighSurrogate())
                result += alphabet.mid(at, 2);
            else if (!alphabet.at(at).isLowSurrogate())
                result += alphabet.at(at);
        }
        return result;
    }

    QRandomGenerator mRandom;
};

// Runs a Python program over NUL-separated texts and returns its NUL-separated answers.
QList<QByteArray> runPython(const QString &program, const QList<QByteArray> &inputs)
{
    QProcess process;
    process.start(QStringLiteral("python3"), {QStringLiteral("-c"), program});
    // Without python3 the list comes back empty, and the caller's comparison of sizes fails the
    // test.
    if (!process.waitForStarted())
        return {};
    for (const QByteArray &input : inputs)
        process.write(input + '\0');
    // The program reads its input to the end before it answers, so without this it would wait
    // until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return {};
    }
    QList<QByteArray> answers = process.readAllStandardOutput().split('\0');
    // Each answer ends in a NUL, so the split leaves one empty piece after the last answer.
    answers.removeLast();
    return answers;
}

} // namespace

// QTest calls a slot ending in _data once to fill the table, then the slot without that ending
// once per row. The slots share no members, so each can run on its own.
class TestJson : public QObject
{
    Q_OBJECT

private slots:
    void readsValues_data()
    {
        // The expected value counts for failing rows too: it is an invalid variant or an empty
        // container, never a partial result.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("negative is signed") << "-5" << true << QVariant(qlonglong(-5));
        QTest::newRow("positive is unsigned") << "5" << true << QVariant(qulonglong(5));
        QTest::newRow("big unsigned")
            << "18446744073709551615" << true << QVariant(std::numeric_limits<qulonglong>::max());
        QTest::newRow("point makes a double") << "1.5e3" << true << QVariant(1500.0);
        // Only a point selects the double type. This text and the next are taken as integers,
        // don't convert, and give 0 while still reporting success.
        QTest::newRow("exponent without point is 0") << "1e5" << true << QVariant(qulonglong(0));
        QTest::newRow("sign inside is 0") << "3-4" << true << QVariant(qulonglong(0));
        QTest::newRow("leading plus fails") << "+5" << false << QVariant();
        // Commas may be missing, repeated or left at either end; they add no elements, so this
        // list holds just 1 and 2.
        QTest::newRow("optional commas")
            << "[,1,,2,]" << true << QVariant(QVariantList{qulonglong(1), qulonglong(2)});
        QTest::newRow("object of a comma") << "{,}" << true << QVariant(QVariantMap());
        QTest::newRow("object without commas")
            << R"({"b":1 "a" : [true false null]})" << true
            << QVariant(QVariantMap{{"a", QVariantList{true, false, QVariant()}}, {"b", qulonglong(1)}});
        QTest::newRow("later key wins")
            << R"({"k":1,"k":2})" << true << QVariant(QVariantMap{{"k", qulonglong(2)}});
        QTest::newRow("unknown escape dropped") << R"("a\qb")" << true << QVariant(QStringLiteral("ab"));
        QTest::newRow("escapes") << "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\u20AC\"" << true
                                 << QVariant(QStringLiteral("\"\\/\b\f\n\r\t\u00e9\u20ac"));
        QTest::newRow("non-hex unicode is 0") << R"("\uzzzz")" << true << QVariant(QString(QChar(0)));
        QTest::newRow("surrogate pair")
            << R"("\ud83d\ude00")" << true << QVariant(QString::fromUtf8("\xF0\x9F\x98\x80"));
        QTest::newRow("raw control characters kept")
            << "\"a\x01\tb\"" << true << QVariant(QStringLiteral("a\x01\tb"));
        QTest::newRow("short unicode fails") << R"("\u12")" << false << QVariant();
        QTest::newRow("backslash at end fails") << "\"ab\\" << false << QVariant();
        QTest::newRow("unterminated string fails") << "\"abc" << false << QVariant();
        // Reading stops after the first complete value, and what follows is not looked at.
        QTest::newRow("trailing text ignored") << "truex" << true << QVariant(true);
        QTest::newRow("cut literal fails") << "nul" << false << QVariant();
        QTest::newRow("empty text fails") << "" << false << QVariant();
        QTest::newRow("white space only fails") << " \t\r\n" << false << QVariant();
        QTest::newRow("other white space is no white space") << "\v1" << false << QVariant();
        // A container that fails comes back empty but keeps its type: the 1 and 2 already read are
        // dropped. Only the flag tells this result from a real empty list.
        QTest::newRow("unclosed array is empty") << "[1, 2" << false << QVariant(QVariantList());
        QTest::newRow("unclosed object is empty") << R"({"a":1)" << false << QVariant(QVariantMap());
        QTest::newRow("missing colon") << R"({"a" 1})" << false << QVariant(QVariantMap());
        QTest::newRow("failed value in object") << R"({"a":})" << false << QVariant(QVariantMap());
        QTest::newRow("closing bracket first") << "]" << false << QVariant();
        QTest::newRow("character above latin-1") << QStringLiteral("\u20ac") << false << QVariant();
    }

    void readsValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, success);
        QFETCH(QVariant, expected);

        // The flag starts as the opposite of what is expected, so a call that leaves it untouched
        // fails the test.
        bool ok = !success;
        const QVariant result = gfJsonParse(text, ok);
        QCOMPARE(ok, success);
        // QVariant compares numbers across types, so a signed 5 equals an unsigned 5. The type
        // needs a check of its own.
        QCOMPARE(result.userType(), expected.userType());
        QCOMPARE(result, expected);
    }

    // A null QString differs from the empty text in the table above: null reports success with an
    // invalid value, empty reports failure.
    void nullTextIsInvalidWithSuccess()
    {
        bool ok = false;
        QVERIFY(!gfJsonParse(QString(), ok).isValid());
        QVERIFY(ok);
    }

    void nestingIsCapped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("success");

        // The limit is inclusive: 256 levels pass and 257 fail.
        QTest::newRow("256 arrays") << nested(256, "[", "]") << true;
        QTest::newRow("257 arrays") << nested(257, "[", "]") << false;
        // Arrays and objects count together: 128 objects around 129 arrays make 257 levels, though
        // neither kind reaches the limit alone.
        QTest::newRow("257 mixed") << QString(R"({"a":)").repeated(128) + nested(129, "[", "]") +
                                          QString("}").repeated(128)
                                   << false;
        // The number in the innermost object doesn't count as a level.
        QTest::newRow("256 objects") << QString(R"({"a":)").repeated(256) + "1" + QString("}").repeated(256)
                                     << true;
        // A reader that recursed for each bracket would run out of stack here, so the limit has to
        // stop it on the way down.
        QTest::newRow("a million openers") << QString(1000000, QLatin1Char('[')) << false;
    }

    void nestingIsCapped()
    {
        QFETCH(QString, text);
        QFETCH(bool, success);
        bool ok = !success;
        gfJsonParse(text, ok);
        QCOMPARE(ok, success);
    }

    void writesValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("expected");

        // A hash has no fixed key order, so one key keeps the expected text stable.
        QVariantHash hash;
        hash.insert("x", QVariantList{1, "y"});
        QTest::newRow("null") << QVariant() << QByteArray("null");
        QTest::newRow("empty map") << QVariant(QVariantMap()) << QByteArray("{  }");
        QTest::newRow("empty list") << QVariant(QVariantList()) << QByteArray("[  ]");
        QTest::newRow("map in key order")
            << QVariant(QVariantMap{{"b", 1}, {"a", true}}) << QByteArray(R"({ "a" : true, "b" : 1 })");
        QTest::newRow("hash") << QVariant(hash) << QByteArray(R"({ "x" : [ 1, "y" ] })");
        QTest::newRow("string list") << QVariant(QStringList{"a", "b"}) << QByteArray(R"([ "a", "b" ])");
        // The added ".0" keeps the value a double when it is read back, since the reader decides
        // by the point.
        QTest::newRow("double 2") << QVariant(2.0) << QByteArray("2.0");
        QTest::newRow("double 0.5") << QVariant(0.5) << QByteArray("0.5");
        QTest::newRow("double 1e21") << QVariant(1e21) << QByteArray("1e+21");
        // Doubles are written with up to 20 significant digits, so the binary value nearest to 0.1
        // shows its tail.
        QTest::newRow("double 0.1") << QVariant(0.1) << QByteArray("0.10000000000000000555");
        QTest::newRow("bool") << QVariant(false) << QByteArray("false");
        QTest::newRow("unsigned max")
            << QVariant(std::numeric_limits<qulonglong>::max()) << QByteArray("18446744073709551615");
        QTest::newRow("signed min") << QVariant(std::numeric_limits<qlonglong>::min())
                                    << QByteArray("-9223372036854775808");
        QTest::newRow("int") << QVariant(-7) << QByteArray("-7");
        QTest::newRow("escapes") << QVariant(QStringLiteral("\\\"\b\f\n\r\t/"))
                                 << QByteArray("\"\\\\\\\"\\b\\f\\n\\r\\t/\"");
        QTest::newRow("other control characters")
            << QVariant(QString(QChar(0)) + QStringLiteral("\x01\x1f\x7f"))
            << QByteArray("\"\\u0000\\u0001\\u001f\x7f\"");
        QTest::newRow("utf-8") << QVariant(QStringLiteral("\u00e9\u20ac"))
                               << QByteArray("\"\xC3\xA9\xE2\x82\xAC\"");
        QTest::newRow("byte array") << QVariant(QByteArray("q\"")) << QByteArray("\"q\\\"\"");
        QTest::newRow("date as text") << QVariant(QDate(2024, 2, 29)) << QByteArray(R"("2024-02-29")");
    }

    void writesValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, expected);
        bool ok = false;
        QCOMPARE(gfJsonSerialize(value, ok), expected);
        QVERIFY(ok);
    }

    // One value without a JSON form, however deep, makes the whole result null; no partial text
    // comes out.
    void writeFailsWhole_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("point") << QVariant(QPoint(1, 2));
        QTest::newRow("inside a list") << QVariant(QVariantList{1, QPoint(1, 2), 3});
        QTest::newRow("inside a map") << QVariant(QVariantMap{{"a", 1}, {"b", QVariantList{QPoint()}}});
        QTest::newRow("nan") << QVariant(std::nan(""));
        QTest::newRow("infinity") << QVariant(QVariantList{-std::numeric_limits<double>::infinity()});
    }

    void writeFailsWhole()
    {
        QFETCH(QVariant, value);
        bool ok = true;
        QVERIFY(gfJsonSerialize(value, ok).isNull());
        QVERIFY(!ok);
        // This call has no flag, so a null result is the only sign of failure.
        QVERIFY(gfJsonSerialize(value).isNull());
    }

    // Whatever the reader accepts, the writer writes as text the reader accepts again.
    void ownOutputReadsBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("malformed unicode escape gives NUL") << R"("\ud{"a" 183d\ude00\q}")";
    }

    void ownOutputReadsBack()
    {
        QFETCH(QString, text);
        bool ok = false;
        const QVariant tree = gfJsonParse(text, ok);
        QVERIFY(ok);
        const QByteArray written = gfJsonSerialize(tree, ok);
        QVERIFY(ok);
        const QVariant back = gfJsonParse(QString::fromUtf8(written), ok);
        QVERIFY2(ok, written.constData());
        QCOMPARE(back, tree);
    }

    // Python reads what we write, and we read what Python writes back, for generated trees.
    void roundTripsThroughPython()
    {
        TreeGenerator generator(20240229);
        QList<QVariant> trees;
        QList<QByteArray> written;
        for (int i = 0; i < 300; ++i) {
            trees.append(generator.tree(0));
            bool ok = false;
            written.append(gfJsonSerialize(trees.last(), ok));
            QVERIFY(ok);
        }
        const QString program = QStringLiteral(
            "import json, sys\n"
            "for text in sys.stdin.buffer.read().split(b'\\x00')[:-1]:\n"
            "    sys.stdout.buffer.write(json.dumps(json.loads(text.decode('utf-8'))).encode() + "
            "b'\\x00')\n");
        const QList<QByteArray> answers = runPython(program, written);
        // This must come before the loop, which indexes the answers by tree number.
        QCOMPARE(answers.size(), trees.size());
        for (int i = 0; i < trees.size(); ++i) {
            bool ok = false;
            const QVariant back = gfJsonParse(QString::fromUtf8(answers.at(i)), ok);
            QVERIFY2(ok, answers.at(i).constData());
            QCOMPARE(canonical(back), canonical(trees.at(i)));
        }
    }
};

// No application object is created; QProcess manages here because its blocking wait calls need no
// event loop.
QTEST_APPLESS_MAIN(TestJson)
#include "tst_Json.moc"
