/*
 * Checks the text, the version table and the licence viewer of AboutDialog against what a
 * connection has reported. A test feeds the ClientCore of its own rig through the slots a
 * connection would use, shows the dialog and reads the child widgets by their object names. The
 * table exists twice: as a QTableWidget that gives cell texts and positions, and as a picture in a
 * label, which the animation tests compare pixel by pixel. Some tests report before the dialog is
 * built and others afterwards, so both the stored values and the live update are covered.
 */
#include "AboutDialog.h"
#include "ReactionsRig.h"
#include "TVKLoggerManager.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The running client's own version as the first table cell shows it; versionCells() fails when the
// build carries another one.
const QString kClient = QStringLiteral("02.07.02.0002");
const QString kRights = QStringLiteral("<br><br>Copyright \u00a9 Kavro. All rights reserved.<br>");

// The values a connection reports, set through the controller's slots.
struct Reported
{
    // The order of the members matters, as the data rows fill them by position.
    QString button;
    QString baseUnit;
    QString clientOnBaseUnit;
    QString firmwareOnBaseUnit;
};

// Empty fields are passed on as well; they count as not reported and lead to a "?" in the table.
void report(ClientCore &aCore, const Reported &aReported)
{
    aCore.mpOnButtonVersionNumberChanged(aReported.button);
    aCore.mpOnBaseUnitVersionNumberChanged(aReported.baseUnit);
    aCore.mpOnVersionOfClientSoftwareOnBaseUnitChanged(aReported.clientOnBaseUnit);
    aCore.mpOnVersionOfButtonFirmwareOnBaseUnitChanged(aReported.firmwareOnBaseUnit);
}

QString textOf(AboutDialog &aDialog)
{
    // findChild() returns null when no child has this object name, so the name has to follow the
    // dialog's.
    return aDialog.findChild<QLabel *>(QStringLiteral("textLabel"))->text();
}

// The text after the build stamp.
QString afterBuildLine(const QString &aText)
{
    // The first line differs from build to build, so the comparison starts at the first line break
    // tag, which stays in the result. Text without a break gives a null string, which matches no
    // expected text here.
    const int lineBreak = aText.indexOf(QLatin1String("<br>"));
    return lineBreak < 0 ? QString() : aText.mid(lineBreak);
}

QImage tablePicture(AboutDialog &aDialog)
{
    // ReturnByValue selects the overload that returns a pixmap rather than a pointer, so a picture
    // taken earlier keeps its pixels when the label is given a new one.
    return aDialog.findChild<QLabel *>(QStringLiteral("tableLabel"))->pixmap(Qt::ReturnByValue).toImage();
}

} // namespace

// Lets QTest store the struct in a data column. The macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Reported)

class AboutTest : public QObject
{
    Q_OBJECT

private slots:
    void upToDate_data();
    void upToDate();
    void versionCells_data();
    void versionCells();
    void text_data();
    void text();
    void pairedWithTheNetworkWithoutRoom();
    void licenceViewer();
    void refreshOnlyWhileVisible();
    void onlyTheWaitingCellsTurn();
};

void AboutTest::upToDate_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("mark");
    QTest::newRow("equal") << kClient << kClient << "Yes";
    QTest::newRow("without leading zeros") << "2.7.2.2" << kClient << "No";
    QTest::newRow("case differs") << "1.0a"
                                  << "1.0A"
                                  << "No";
    QTest::newRow("nothing offered") << kClient << ""
                                     << "?";
    QTest::newRow("nothing known") << "" << kClient << "?";
}

void AboutTest::upToDate()
{
    QFETCH(QString, version);
    QFETCH(QString, offered);
    QFETCH(QString, mark);
    QCOMPARE(AboutDialog::mfIsUpToDate(version, offered), mark);
}

// The six cells, column by column, as the dialog's table shows them.
void AboutTest::versionCells_data()
{
    QTest::addColumn<Reported>("reported");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("nothing known") << Reported{} << QStringList{kClient, "?", "?", "?", "?", ""};
    // The first column holds client, Button and base unit version. The second compares the first
    // two with what the base unit offers: the client equals the offered one, so "Yes"; Button 1.5
    // against firmware 1.6 gives "No". The base unit has no counterpart, so its mark stays empty.
    QTest::newRow("all known") << Reported{"1.5", "3.0", kClient, "1.6"}
                               << QStringList{kClient, "1.5", "3.0", "Yes", "No", ""};
    QTest::newRow("client older") << Reported{"1.5", "3.0", "02.07.02.0003", "1.5"}
                                  << QStringList{kClient, "1.5", "3.0", "No", "Yes", ""};
}

void AboutTest::versionCells()
{
    QFETCH(Reported, reported);
    QFETCH(QStringList, cells);
    ReactionsRig rig;
    // Reported before the dialog exists, so the dialog has to fetch the values stored in the core
    // instead of relying on change signals.
    report(rig.core(), reported);
    AboutDialog dialog(nullptr, &rig.core());
    dialog.show();
    QTableWidget *table = dialog.mpGetVersionTable();
    QStringList shown;
    // Columns outside and rows inside, to match the order of the expected cells.
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row)
            shown << table->item(row, column)->text();
    QCOMPARE(shown, cells);
    // The cell without a mark, in the base unit's row, is greyed out.
    QCOMPARE(table->item(2, 1)->background().color(), QColor(Qt::lightGray));
    QCOMPARE(table->item(0, 1)->textAlignment(), int(Qt::AlignCenter));
}

// The serial number only with logging, the connection ID only for the classic and unified protocols.
void AboutTest::text_data()
{
    QTest::addColumn<bool>("logging");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("text");
    // The room name arrives with markup characters and must be shown escaped. The network name,
    // also set in the test, does not appear because a room name takes precedence.
    const QString paired = QStringLiteral("<br>Paired with Room &lt;1&gt; &amp; co<br>Paired by PD 1.2");
    // Protocol 1 would show a connection ID, yet without logging this line is missing as well as
    // the serial number.
    QTest::newRow("logging off") << false << 1 << paired + kRights;
    QTest::newRow("classic") << true << 1
                             << paired +
                                    QStringLiteral("<br>Serial number Button: SN42<br>Connection ID: C-7") +
                                    kRights;
    QTest::newRow("mirroring") << true << 2
                               << paired + QStringLiteral("<br>Serial number Button: SN42") + kRights;
    QTest::newRow("unified") << true << 3
                             << paired +
                                    QStringLiteral("<br>Serial number Button: SN42<br>Connection ID: C-7") +
                                    kRights;
}

void AboutTest::text()
{
    QFETCH(bool, logging);
    QFETCH(int, protocol);
    QFETCH(QString, text);
    // Declared outside the inner block so that it outlives the rig, whose core holds a plain
    // pointer to it.
    std::unique_ptr<TVKLoggerManager> logger(
        new TVKLoggerManager(logging ? QStringList{QStringLiteral("-consolelogging")} : QStringList()));
    {
        ReactionsRig::Options options;
        options.loggerManager = logger.get();
        ReactionsRig rig(options);
        // Declared after the rig and thus destroyed before the core it points to.
        AboutDialog dialog(nullptr, &rig.core());
        dialog.show();
        // The dialog is already visible here, so these values have to arrive by live update.
        rig.core().mpOnMeetingRoomNameChanged(QStringLiteral("Room <1> & co"));
        rig.core().mpOnSSIDChanged(QStringLiteral("net"));
        rig.core().mpOnVersionOfButtonPairingDeviceChanged(QStringLiteral("PD 1.2"));
        rig.core().mpOnSerialNumberOfButtonReceived(QStringLiteral("SN42"));
        rig.core().mpOnConnectionIDAvailable(QStringLiteral("C-7"));
        rig.core().mpOnProtocolTypeChanged(BaseUnitConnection::ProtocolType(protocol));
        // The state change of the last version rebuilds the text.
        rig.core().mpOnBaseUnitVersionNumberChanged(QStringLiteral("3.0"));
        QVERIFY(textOf(dialog).startsWith(QLatin1String("Build: ")));
        QCOMPARE(afterBuildLine(textOf(dialog)), text);
    }
}

void AboutTest::pairedWithTheNetworkWithoutRoom()
{
    ReactionsRig rig;
    // With no room name the network name takes its place, and with no pairing device reported the
    // "Paired by" line is left out.
    rig.core().mpOnSSIDChanged(QStringLiteral("MeetingNet"));
    AboutDialog dialog(nullptr, &rig.core());
    dialog.show();
    QCOMPARE(afterBuildLine(textOf(dialog)), QStringLiteral("<br>Paired with MeetingNet") + kRights);
}

// The title bold, line feeds as breaks (carriage returns stay), in an 800 x 600 modal viewer.
void AboutTest::licenceViewer()
{
    const QString title =
        QStringLiteral("Kavro \u2013 Lumicaster - End-User License Agreement (EULA / Software License)");
    // Both occurrences of the title become bold, not just the first. arg() replaces each
    // occurrence of its marker, so one argument fills both places.
    QCOMPARE(AboutDialog::mfEulaHtml((title + QStringLiteral("\r\n\nText ") + title).toUtf8()),
             QStringLiteral("<b>%1</b>\r<br><br>Text <b>%1</b>").arg(title));

    ReactionsRig rig;
    AboutDialog dialog(nullptr, &rig.core());
    dialog.show();
    int viewers = 0;
    // The click below blocks in the viewer's modal event loop, so the checks are scheduled
    // beforehand and run inside that loop. Closing the viewer at their end lets the click return.
    QTimer::singleShot(100, this, [&] {
        auto *viewer = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(viewer);
        // Counted so that the comparison after the click proves that the viewer really opened.
        ++viewers;
        QCOMPARE(viewer->size(), QSize(800, 600));
        auto *edit = viewer->findChild<QTextEdit *>();
        QVERIFY(edit && edit->isReadOnly());
        // Line feeds became line breaks inside the first paragraph.
        const QString shown = edit->document()->firstBlock().text();
        const int titleAt = shown.indexOf(title);
        QVERIFY(titleAt >= 0 && titleAt <= 1);
        // QTextDocument stores an HTML line break as a line separator character within the block;
        // two of them stand for the two line feeds after the title.
        QCOMPARE(shown.mid(titleAt + title.size(), 2), QString(2, QChar(QChar::LineSeparator)));
        QTextCursor cursor(edit->document());
        // A cursor without selection reports the format of the character before it, so the middle
        // of the title is tested here. Four positions past its end lies behind the second
        // character of the text that follows the two separators.
        cursor.setPosition(titleAt + title.size() / 2);
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
        cursor.setPosition(titleAt + title.size() + 4);
        QVERIFY(cursor.charFormat().fontWeight() != int(QFont::Bold));
        viewer->close();
    });
    dialog.findChild<QPushButton *>(QStringLiteral("eulaButton"))->click();
    QCOMPARE(viewers, 1);
}

void AboutTest::refreshOnlyWhileVisible()
{
    ReactionsRig rig;
    AboutDialog dialog(nullptr, &rig.core());
    dialog.show();
    QVERIFY(dialog.mpIsRefreshing());
    dialog.close();
    QVERIFY(!dialog.mpIsRefreshing());
    // The picture has to stand still during the wait while the dialog is hidden;
    // onlyTheWaitingCellsTurn() shows that a visible one does change.
    const QImage hidden = tablePicture(dialog);
    QTest::qWait(350);
    QCOMPARE(tablePicture(dialog), hidden);
    dialog.show();
    QVERIFY(dialog.mpIsRefreshing());
}

// Two pictures of the table 500 ms apart differ inside every "?" cell and nowhere else.
void AboutTest::onlyTheWaitingCellsTurn()
{
    ReactionsRig rig;
    // Only the client version on the base unit is known, which settles the client's mark as "Yes".
    // Button version, base unit version and the Button's mark remain "?", hence the three waiting
    // cells below.
    report(rig.core(), Reported{QString(), QString(), kClient, QString()});
    AboutDialog dialog(nullptr, &rig.core());
    dialog.show();
    QTableWidget *table = dialog.mpGetVersionTable();
    QTest::qWait(150);
    const QImage first = tablePicture(dialog);
    QTest::qWait(500);
    const QImage second = tablePicture(dialog);
    QCOMPARE(first.size(), second.size());

    // Item rectangles are relative to the viewport, while the picture begins one pixel inside the
    // table's top left corner. A viewport at (1, 1) of the table would give the origin (0, 0).
    const QPoint origin = table->viewport()->mapTo(table, QPoint(0, 0)) - QPoint(1, 1);
    QList<QRect> waiting;
    QList<QRect> changed;
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 3; ++row) {
            QTableWidgetItem *item = table->item(row, column);
            if (item->text() == QLatin1String("?"))
                waiting << table->visualItemRect(item).translated(origin);
        }
    }
    QCOMPARE(waiting.size(), 3);
    QVector<bool> cellChanged(waiting.size(), false);
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            if (first.pixel(x, y) == second.pixel(x, y))
                continue;
            // A changed pixel must lie in a waiting cell, and that cell is marked as having
            // changed. The first pixel outside ends the test with its coordinates.
            bool inside = false;
            for (int i = 0; i < waiting.size(); ++i) {
                if (waiting.at(i).contains(x, y))
                    inside = cellChanged[i] = true;
            }
            QVERIFY2(inside, qPrintable(QStringLiteral("pixel %1,%2 changed").arg(x).arg(y)));
        }
    }
    // Without this check a picture that never changes would pass as well.
    QCOMPARE(cellChanged, (QVector<bool>{true, true, true}));
}

QTEST_MAIN(AboutTest)
#include "tst_About.moc"
