/*
 * Tests the two functions that treat text from a peer: one refuses XML that declares a document
 * type or refers to an entity beyond the predefined ones, the other escapes and cuts text so that
 * it fits on one log line. A refusal is also logged, so each data row runs with its own capturing
 * sink and the lines counted are that row's alone.
 */
#include "CapturingLogSink.h"
#include "PeerText.h"

#include <QTest>

class TestPeerText : public QObject
{
    Q_OBJECT
    CapturingLogSink *mvSink = nullptr;

private slots:
    void init() { mvSink = CapturingLogSink::attach(0); }
    void cleanup() { mvSink->detach(); }

    void xmlWithEntitiesIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "<Kavro><Action command='getStatus'/></Kavro>" << true;
        QTest::newRow("predefined and character references")
            << "<K a='&lt;&gt;&amp;&apos;&quot;&#65;&#x41;&#X41;'/>" << true;
        // None of these ampersands starts a complete reference, since a name or number is missing
        // before the semicolon.
        QTest::newRow("bare ampersands are left to the parser") << "<K a='a & b &; &#; &#x;'/>" << true;
        QTest::newRow("document type with entities")
            << "<!DOCTYPE K [<!ENTITY e \"xxxx\">]><K a='&e;&e;'/>" << false;
        QTest::newRow("document type alone") << "<?xml version='1.0'?><!doctype K><K/>" << false;
        QTest::newRow("undeclared entity") << "<K>&nbsp;</K>" << false;
        // The whole name counts: ltx begins like lt but is another entity.
        QTest::newRow("predefined name as a prefix") << "<K>&ltx;</K>" << false;
        QTest::newRow("dotted name") << "<K>&e.x;</K>" << false;
    }
    void xmlWithEntitiesIsRefused()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(gfAcceptPeerXml(text, QStringLiteral("the test peer")), accepted);
        const QStringList lines = mvSink->messages();
        // Accepted text must leave no line in the log.
        if (accepted) {
            QVERIFY(lines.isEmpty());
            return;
        }
        QCOMPARE(lines.size(), 1);
        QCOMPARE(
            lines.first(),
            QStringLiteral("Refused a message of %1 characters from the test peer: it declares a document "
                           "type or refers to an entity.")
                .arg(text.size()));
    }

    void logTextIsEscapedAndCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << "Room 1 <ok/>" << 100 << "Room 1 <ok/>";
        QTest::newRow("line breaks") << "a\r\nforged line\tx" << 100 << "a\\r\\nforged line\\tx";
        // The length 6 is given because the text starts with a zero character, which would
        // otherwise end it. U+0085 and U+2028 are line breaks outside ASCII and are escaped too.
        QTest::newRow("binary") << QString::fromLatin1("\x00\x1b[2J\x7f", 6) + QChar(0x85) + QChar(0x2028)
                                << 100 << "\\u0000\\u001b[2J\\u007f\\u0085\\u2028";
        // Backslashes are doubled, so a backslash followed by n in the text cannot be mistaken for
        // an escaped line break.
        QTest::newRow("backslash") << "a\\nb" << 100 << "a\\\\nb";
        QTest::newRow("non-ASCII letters")
            << QStringLiteral("Zürich 会议室") << 100 << QStringLiteral("Zürich 会议室");
        // The note gives the full length of 70000, not the 8 characters kept.
        QTest::newRow("cut") << QString(70000, QLatin1Char('x')) << 8
                             << "xxxxxxxx... (cut, 70000 characters in all)";
        // Only text longer than the limit is cut.
        QTest::newRow("exactly the limit") << "12345678" << 8 << "12345678";
    }
    void logTextIsEscapedAndCut()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, logged);
        QCOMPARE(gfPeerTextForLog(text, limit), logged);
    }
};

QTEST_GUILESS_MAIN(TestPeerText)
#include "tst_PeerText.moc"
