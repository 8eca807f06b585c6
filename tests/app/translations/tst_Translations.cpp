/*
 * Checks the translation catalogues from three sides: which compiled catalogue a locale loads,
 * whether each language's source is finished and agrees with its compiled form, and whether the
 * code holds texts that a catalogue lacks. The compiled .qm files come from the program's
 * resources, the .ts files from the source tree. readCatalogue turns a .ts file into Message
 * values; the per-language test looks each of them up in the translator, and the lupdate test
 * compares them as sets.
 */
#include "TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// These codes serve as test row names and as file name suffixes. A catalogue whose code is absent
// here is checked by neither of the two loops over the list.
const QStringList gLanguages = {"es",    "da", "nl", "zh_TW", "en", "zh_CN", "ja", "it", "fi",
                                "pt_BR", "pt", "ko", "no",    "ru", "de",    "ar", "sv", "fr"};

// Equality leaves out the unfinished flag, so a text that lupdate has just scanned, and marks as
// unfinished, still matches its finished entry in a catalogue.
struct Message
{
    QString context;
    QString source;
    QString comment;
    bool unfinished = false;
    bool operator==(const Message &other) const
    {
        return context == other.context && source == other.source && comment == other.comment;
    }
};

// Hashes the same three fields that operator== compares, as QSet requires. The null characters
// keep field borders apart: context "ab" with source "c" gives another string than "a" with "bc".
uint qHash(const Message &message)
{
    return ::qHash(message.context + QChar(0) + message.source + QChar(0) + message.comment);
}

// The messages of a catalogue source (.ts), vanished and obsolete ones left out.
QList<Message> readCatalogue(const QString &path)
{
    QList<Message> messages;
    QFile file(path);
    // An unreadable file gives the same empty list as an empty catalogue, so callers have to check
    // the size where an empty list would let their loop pass.
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    bool gone = false;
    // Malformed XML also ends the loop, as atEnd() turns true on an error; the messages completed
    // until then are returned.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("name"))
                context = xml.readElementText();
            else if (name == QLatin1String("message"))
                message = {context, QString(), QString(), false}, gone = false;
            else if (name == QLatin1String("source"))
                message.source = xml.readElementText();
            else if (name == QLatin1String("comment"))
                message.comment = xml.readElementText();
            else if (name == QLatin1String("translation")) {
                // A finished entry has no type attribute: the value is then empty and both flags
                // become false.
                const auto type = xml.attributes().value(QLatin1String("type"));
                gone = type == QLatin1String("vanished") || type == QLatin1String("obsolete");
                message.unfinished = type == QLatin1String("unfinished");
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message") && !gone) {
            // Added only at the end tag, because the translation element that decides about gone
            // and unfinished comes after the source text.
            messages << message;
        }
    }
    return messages;
}

QString sourceCatalogue(const QString &language)
{
    return QStringLiteral(LUMI_SOURCE_DIR "/app/translations/lumicaster_%1.ts").arg(language);
}

// QTranslator tries the full locale name before shorter ones: for de_DE it looks for
// lumicaster_de_DE.qm, then lumicaster_de.qm.
bool loadFor(QTranslator &translator, const QLocale &locale)
{
    return translator.load(locale, QStringLiteral("lumicaster"), QStringLiteral("_"),
                           QStringLiteral("://translations"), QStringLiteral(".qm"));
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void systemLocaleLoadsItsCatalogue();
    void localeWithoutCatalogueLoadsNone();
    void everyTextTranslatedEverywhere_data();
    void everyTextTranslatedEverywhere();
    void sharedDesktopNeedsItsComment();
    void codeTextsAreInEveryCatalogue();
};

// The test runs with LANG=de_DE.UTF-8.
void TestTranslations::systemLocaleLoadsItsCatalogue()
{
    // Checked first, so that a wrong environment fails here and not as a puzzling missing
    // translation below.
    QCOMPARE(QLocale::system().name(), QStringLiteral("de_DE"));
    QTranslator translator;
    QVERIFY(loadFor(translator, QLocale()));
    QCOMPARE(translator.translate("TrayIcon", "Exit"), QStringLiteral("Beenden"));
}

void TestTranslations::localeWithoutCatalogueLoadsNone()
{
    QTranslator translator;
    // Polish is not among gLanguages, so no shortened form of the name may match a file either.
    QVERIFY(!loadFor(translator, QLocale(QStringLiteral("pl_PL"))));
    QVERIFY(translator.isEmpty());
}

void TestTranslations::everyTextTranslatedEverywhere_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &language : gLanguages)
        QTest::newRow(qPrintable(language)) << language;
}

// Every text of every catalogue is finished, and the compiled catalogue answers it under its comment,
// with the same placeholders and line breaks: an unfinished entry would show the user English.
void TestTranslations::everyTextTranslatedEverywhere()
{
    QFETCH(QString, language);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/translations/lumicaster_%1.qm").arg(language)));
    const QList<Message> messages = readCatalogue(sourceCatalogue(language));
    // Guards the loop below, which would pass without a single check if the file were missing or
    // nearly empty.
    QVERIFY(messages.size() >= 50);
    for (const Message &message : messages) {
        const QString what = message.context + QStringLiteral(": ") + message.source;
        QVERIFY2(!message.unfinished, qPrintable(QStringLiteral("unfinished: ") + what));
        // The temporary byte arrays live until the end of the full expression, so the pointers
        // stay valid during the call.
        const QString translated =
            translator.translate(message.context.toUtf8().constData(), message.source.toUtf8().constData(),
                                 message.comment.isEmpty() ? nullptr : message.comment.toUtf8().constData());
        QVERIFY2(!translated.isEmpty(), qPrintable(what));
        // Only presence is compared, so a translation may put %2 before %1 or repeat one of them.
        for (const QString &placeholder : {QStringLiteral("%1"), QStringLiteral("%2")})
            QVERIFY2(translated.contains(placeholder) == message.source.contains(placeholder),
                     qPrintable(what));
        QVERIFY2(translated.count(QLatin1Char('\n')) == message.source.count(QLatin1Char('\n')),
                 qPrintable(what));
    }
    // The loop accepts a translation equal to its source. This catches a catalogue filled with
    // English copies; English itself is exempt.
    if (language != QLatin1String("en"))
        QVERIFY(translator.translate("TrayIcon", "Start sharing") != QLatin1String("Start sharing"));
}

// The catalogues keep the menu entries' texts without comment as vanished entries: without them
// lrelease would file the translations under no comment as well.
void TestTranslations::sharedDesktopNeedsItsComment()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/translations/lumicaster_de.qm")));
    QCOMPARE(translator.translate("TrayIcon", "Shared Desktop",
                                  "Menu to select which desktop is shown on the display"),
             QStringLiteral("Geteilter Desktop"));
    QCOMPARE(translator.translate("TrayIcon", "Shared Desktop"), QString());
    // QTranslator repeats a failed lookup with an empty comment, so an entry filed under no
    // comment would answer here too.
    QCOMPARE(translator.translate("TrayIcon", "Shared Desktop", "another comment"), QString());
}

// lupdate over the program's sources finds no text the committed catalogues lack: a text or
// comment changed in the code would otherwise silently stay untranslated.
void TestTranslations::codeTextsAreInEveryCatalogue()
{
    TempDir temp;
    // The file does not exist yet, so lupdate has no older entries to merge and writes just what
    // it finds in the folders below.
    const QString scanned = temp.file(QStringLiteral("scanned.ts"));
    QStringList arguments = {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                             QStringLiteral("-extensions"), QStringLiteral("cpp,h")};
    for (const char *folder :
         {"app", "baseunit", "upclient", "server", "capture", "connection", "foundation", "shared"})
        arguments << QStringLiteral(LUMI_SOURCE_DIR "/") + QLatin1String(folder);
    arguments << QStringLiteral("-ts") << scanned;
    QProcess lupdate;
    // Merged so that readAll() below also brings what lupdate wrote to its standard error into the
    // failure message.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(LUMI_LUPDATE), arguments);
    // Also false when lupdate could not be started.
    QVERIFY(lupdate.waitForFinished(120000));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAll().constData());
    const QList<Message> inCode = readCatalogue(scanned);
    // With no scanned texts the loops below would compare nothing and pass.
    QVERIFY(!inCode.isEmpty());
    for (const QString &language : gLanguages) {
        const QList<Message> committed = readCatalogue(sourceCatalogue(language));
        // The check runs one way: a catalogue may hold texts that the code no longer has.
        const QSet<Message> known(committed.begin(), committed.end());
        for (const Message &message : inCode)
            QVERIFY2(known.contains(message),
                     qPrintable(language + ": " + message.context + ": " + message.source));
    }
}

// A core application is enough, as nothing here opens a window; it has to exist before the tests
// run QProcess.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestTranslations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Translations.moc"
