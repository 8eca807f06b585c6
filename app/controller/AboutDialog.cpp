/*
 * Shows the About dialog, whose version table is an off-screen QTableWidget drawn into a pixmap on
 * a label. Each refresh pulls a fresh Values snapshot from the controller; static helpers turn it
 * into table cells and rich text, so they depend on nothing but their arguments. Cells hold plain
 * words, and the item delegate swaps "Yes", "No" and "?" for images while the table is rendered. A
 * 100 ms timer redraws the table, which keeps the waiting icon turning, while the text and the
 * dialog size follow showing and controller state changes. The table must exist before the first
 * refresh, and setVisible stops the timer when the dialog is hidden.
 */
#include "AboutDialog.h"

#include "ClientCore.h"
#include "RotatedPixmapSet.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// These three words are both the cell contents and the keys the delegate compares with, so they
// stay untranslated and must be the same constants on both sides.
const QString kQuestion = QStringLiteral("?");
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");
// Must match the title in the licence text character for character, including the en dash, or
// mfEulaHtml finds nothing to make bold.
const QString kEulaTitle =
    QStringLiteral("Kavro \u2013 Lumicaster - End-User License Agreement (EULA / Software License)");
// The three numbers belong together: 3000 ms per turn divided by 100 ms per refresh gives the 30
// frames. Changing one alone makes the icon skip frames or ask for a frame beyond the set.
constexpr int kRefreshMs = 100;
constexpr int kWaitingFrames = 30;
constexpr int kTurnMs = 3000;

// Half of the spare space goes on each side: a 16 pixel image in an 80 pixel wide cell starting at
// 10 is drawn at 10 + 32 = 42. An image larger than the cell gives a negative offset and sticks
// out on both sides.
void drawCentred(QPainter *apPainter, const QRect &aCell, const QPixmap &aPixmap)
{
    apPainter->drawPixmap(aCell.left() + (aCell.width() - aPixmap.width()) / 2,
                          aCell.top() + (aCell.height() - aPixmap.height()) / 2, aPixmap);
}

// CustomizeWindowHint turns off the default title bar hints, so that just the title and the close
// button asked for here remain.
Qt::WindowFlags titleAndCloseOnly()
{
    return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
}

QLabel *imageLabel(const QPixmap &aPixmap)
{
    // Created without a parent; the layout it is added to hands it to the dialog, which then
    // deletes it.
    auto *label = new QLabel;
    label->setPixmap(aPixmap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Adds the button at the bottom of what the layout holds so far, so call it last. Closing also
// ends a running exec(), which is how the licence viewer returns.
QPushButton *closeButton(QDialog *apDialog, QVBoxLayout *apLayout)
{
    auto *button = new QPushButton(AboutDialog::tr("Close"));
    QObject::connect(button, &QPushButton::clicked, apDialog, &QDialog::close);
    apLayout->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

} // namespace

VersionTableItemDelegate::VersionTableItemDelegate(QObject *apParent)
    : QStyledItemDelegate(apParent),
      mvWaiting(new RotatedPixmapSet(QStringLiteral(":/trayicon_gray.png"), kWaitingFrames, QSize(16, 16)))
{
    // Started once and never reset, so the icon's angle depends on the time alone and not on how
    // many repaints took place.
    mvClock.start();
}

// Defined here, where RotatedPixmapSet is a complete type, as the unique_ptr must be able to
// delete it.
VersionTableItemDelegate::~VersionTableItemDelegate() = default;

// Chooses by the cell's text, whatever its column, so a version that is still unknown turns just
// like an unknown mark. The image branches bypass the base class and therefore draw no cell
// background.
void VersionTableItemDelegate::paint(QPainter *apPainter, const QStyleOptionViewItem &aOption,
                                     const QModelIndex &aIndex) const
{
    const QString text = aIndex.data(Qt::DisplayRole).toString();
    if (text == kYes) {
        drawCentred(apPainter, aOption.rect, QPixmap(QStringLiteral(":/good_checkbox.png")));
    } else if (text == kNo) {
        drawCentred(apPainter, aOption.rect, QPixmap(QStringLiteral(":/bad_checkbox.png")));
    } else if (text == kQuestion) {
        // Time within the current turn, in steps of 100 ms: 3450 ms after the start is 450 ms into
        // the second turn, which gives frame 4. The result stays within 0 to 29.
        const auto frame = unsigned((mvClock.elapsed() % kTurnMs) / kRefreshMs);
        drawCentred(apPainter, aOption.rect, mvWaiting->mpGetPixmap(frame));
    } else {
        // Also paints the empty corner cell, whose gray background comes from the base class.
        QStyledItemDelegate::paint(apPainter, aOption, aIndex);
    }
}

// Builds the widgets from top to bottom. The labels stay empty here; setVisible fills them before
// the dialog first appears.
AboutDialog::AboutDialog(QWidget *apParent, ClientCore *apController)
    : QDialog(apParent, titleAndCloseOnly()), mvController(apController)
{
    setWindowTitle(QStringLiteral("Lumicaster"));
    connect(mvController, &ClientCore::sgStateChanged, this, &AboutDialog::mpOnStateChanged);
    mvRefreshTimer.setInterval(kRefreshMs);
    // A timeout is delivered by the event loop, so the slot cannot run before this constructor has
    // created the table and the label it uses.
    connect(&mvRefreshTimer, &QTimer::timeout, this, &AboutDialog::mpOnUpdateVersionTable);
    mvRefreshTimer.start();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(imageLabel(QPixmap(QStringLiteral(":/kavro_logo.png"))));
    layout->addSpacing(20);
    // The table does not go into the layout; mvTableLabel takes its place and shows a picture of
    // it.
    mfCreateVersionTable();
    mvTableLabel = new QLabel;
    mvTableLabel->setObjectName(QStringLiteral("tableLabel"));
    mvTableLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    mvTableLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(mvTableLabel, 0, Qt::AlignCenter);
    layout->addSpacing(20);
    mvTextLabel = new QLabel;
    mvTextLabel->setObjectName(QStringLiteral("textLabel"));
    mvTextLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(mvTextLabel);

    auto *eula = new QPushButton(tr("End User License Agreement"));
    eula->setObjectName(QStringLiteral("eulaButton"));
    eula->setFlat(true);
    eula->setStyleSheet(QStringLiteral("QPushButton{color:blue;text-decoration:underline;border:none;}"));
    eula->setCursor(Qt::PointingHandCursor);
    connect(eula, &QPushButton::clicked, this, &AboutDialog::mpOnShowEula);
    layout->addWidget(eula);
    layout->addSpacing(10);
    layout->addWidget(imageLabel(QPixmap(QStringLiteral(":/Prismlet_Powered_hor_grayscale.png"))
                                     .scaledToHeight(76, Qt::SmoothTransformation)));
    layout->addSpacing(10);
    closeButton(this, layout);
}

// Needs the complete QTableWidget, which the header merely declares, to destroy the unique_ptr.
AboutDialog::~AboutDialog() = default;

// Showing and hiding a widget both pass through this virtual method, so it is the one place that
// ties the timer to visibility. The contents are updated before the base class shows the window,
// so it appears with current values and its final size.
void AboutDialog::setVisible(bool aVisible)
{
    if (aVisible) {
        mvRefreshTimer.start();
        mfUpdateText();
    } else {
        mvRefreshTimer.stop();
    }
    QDialog::setVisible(aVisible);
}

QString AboutDialog::mfIsUpToDate(const QString &aVersion, const QString &aOffered)
{
    if (aVersion.isEmpty() || aOffered.isEmpty())
        return kQuestion;
    // A plain text comparison: a client newer than the one offered is a "No" as well, and so is
    // "1.0" against "1.00".
    return aVersion == aOffered ? kYes : kNo;
}

// The marks are computed from the raw values and not from the displayed texts, since a "?" put in
// for an empty version would compare as a real one. The last cell stays empty because no offered
// version is compared with the Base Unit's.
QStringList AboutDialog::mfGetVersionTableCells(const Values &aValues)
{
    const QString client = QString::fromLatin1(ClientCore::kClientVersion);
    auto orQuestion = [](const QString &aText) { return aText.isEmpty() ? kQuestion : aText; };
    return {client,
            orQuestion(aValues.buttonVersion),
            orQuestion(aValues.baseUnitVersion),
            mfIsUpToDate(client, aValues.clientVersionOnBaseUnit),
            mfIsUpToDate(aValues.buttonVersion, aValues.buttonFirmwareOnBaseUnit),
            QString()};
}

// The texts from the Button and the Base Unit are escaped: a room or network name is free text.
QString AboutDialog::mfBuildText(const Values &aValues)
{
    // The compiler fills in date and time when it compiles this source file, so the stamp does not
    // move when other files alone are rebuilt.
    QString text = QStringLiteral("Build: %1 %2").arg(QLatin1String(__DATE__), QLatin1String(__TIME__));
    // The room name wins; the network name stands in while no room name is set, and with both
    // empty the line is left out.
    const QString name = aValues.meetingRoomName.isEmpty() ? aValues.ssid : aValues.meetingRoomName;
    if (!name.isEmpty())
        text += tr("<br>Paired with %1").arg(name.toHtmlEscaped());
    if (!aValues.pairingDeviceVersion.isEmpty())
        text += tr("<br>Paired by %1").arg(aValues.pairingDeviceVersion.toHtmlEscaped());
    if (aValues.loggingEnabled) {
        text +=
            QStringLiteral("<br>Serial number Button: %1").arg(aValues.buttonSerialNumber.toHtmlEscaped());
        // The numbers are the controller's protocol type cast to int in mfReadValues, so a change
        // to that enum's values must be followed here.
        if (aValues.protocolType == 1 || aValues.protocolType == 3)
            text += QStringLiteral("<br>Connection ID: %2").arg(aValues.connectionId.toHtmlEscaped());
    }
    text += QStringLiteral("<br><br>Copyright \u00a9 Kavro. All rights reserved.<br>");
    return text;
}

// Replaces each occurrence of the title, not just the first. Text without the title passes through
// with its line feeds converted, and empty input gives an empty page.
QString AboutDialog::mfEulaHtml(const QByteArray &aUtf8Text)
{
    QString text = QString::fromUtf8(aUtf8Text);
    text.replace(kEulaTitle, QStringLiteral("<b>%1</b>").arg(kEulaTitle));
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return text;
}

// Takes a new snapshot on each call and caches nothing. It runs on each timer tick, so the getters
// it calls should stay cheap.
AboutDialog::Values AboutDialog::mfReadValues() const
{
    Values values;
    values.buttonVersion = mvController->mpGetButtonVersion();
    values.baseUnitVersion = mvController->mpGetBaseUnitVersion();
    values.clientVersionOnBaseUnit = mvController->mpGetVersionOfClientSoftwareOnBaseUnit();
    values.buttonFirmwareOnBaseUnit = mvController->mpGetVersionOfButtonFirmwareOnBaseUnit();
    values.meetingRoomName = mvController->mpGetMeetingRoomName();
    values.ssid = mvController->mpGetSSID();
    values.pairingDeviceVersion = mvController->mpGetVersionOfButtonPairingDevice();
    values.buttonSerialNumber = mvController->mpGetButtonSerialNumber();
    values.connectionId = mvController->mpGetConnectionID();
    values.loggingEnabled = mvController->mpIsLoggingEnabled();
    values.protocolType = int(mvController->mpGetProtocolType());
    return values;
}

// Creates the fixed 3 by 2 grid with an item in each cell, because mpOnUpdateVersionTable uses the
// items without checking for null. The table owns the items.
void AboutDialog::mfCreateVersionTable()
{
    // Has no parent widget, so the unique_ptr is its sole owner.
    mvVersionTable.reset(new QTableWidget(3, 2));
    mvVersionTable->setHorizontalHeaderLabels({tr("Version number"), tr("Up-to-date")});
    mvVersionTable->setVerticalHeaderLabels(
        {tr("Lumicaster Client"), tr("Lumicaster Button"), tr("Lumicaster Base Unit")});
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            mvVersionTable->setItem(row, column, item);
        }
    }
    // A scroll bar would take space inside the frame and end up in the rendered picture.
    mvVersionTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mvVersionTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A view does not take ownership of its delegate; the table passed as parent is what deletes
    // it.
    mvVersionTable->setItemDelegate(new VersionTableItemDelegate(mvVersionTable.get()));
}

// The dialog is resized last, as its size hint depends on the new text and the new table picture.
// Timer ticks skip this step and redraw the table alone.
void AboutDialog::mfUpdateText()
{
    mvTextLabel->setText(mfBuildText(mfReadValues()));
    mpOnUpdateVersionTable();
    resize(sizeHint());
}

void AboutDialog::mpOnStateChanged()
{
    // Hidden, the dialog can ignore the change, because setVisible reads everything again before
    // the next showing.
    if (isVisible())
        mfUpdateText();
}

// Fills the cells, fits the table to them and renders it into the label. The order matters: the
// corner cell's rectangle is right only after columns and rows have been resized to the new
// contents.
void AboutDialog::mpOnUpdateVersionTable()
{
    const QStringList cells = mfGetVersionTableCells(mfReadValues());
    // The list runs column by column: index 4 goes to row 4 % 3 = 1 and column 4 / 3 = 1, the
    // Button's mark.
    for (int i = 0; i < cells.size(); ++i)
        mvVersionTable->item(i % 3, i / 3)->setData(Qt::DisplayRole, cells.at(i));

    mvVersionTable->resizeColumnsToContents();
    mvVersionTable->resizeRowsToContents();
    QTableWidgetItem *corner = mvVersionTable->item(2, 1);
    corner->setBackground(QColor(Qt::lightGray));

    // The cell rectangle is in the viewport's coordinates: the table's frame lies around the headers
    // and the viewport, on both sides, and the last grid line is the cell's last pixel.
    const QRect cornerRect = mvVersionTable->visualItemRect(corner);
    const int frame = mvVersionTable->frameWidth();
    // With a 120 pixel header, a corner cell whose right edge is at 179 and a frame of 1, the
    // width is 120 + 180 + 2 = 302.
    const QSize size(mvVersionTable->verticalHeader()->width() + cornerRect.right() + 1 + 2 * frame,
                     mvVersionTable->horizontalHeader()->height() + cornerRect.bottom() + 1 + 2 * frame);
    mvVersionTable->resize(size);

    // From (1, 1) on, as the label's own frame stands in for the table's outer line there.
    const QSize shown = size - QSize(1, 1);
    QPixmap picture(shown);
    picture.fill(Qt::white);
    // Renders the table without it ever being shown. For a table 302 pixels wide the region covers
    // columns 1 to 301, exactly the picture's 301 pixels.
    mvVersionTable->render(&picture, QPoint(), QRegion(QRect(QPoint(1, 1), shown)),
                           QWidget::DrawWindowBackground | QWidget::DrawChildren);
    mvTableLabel->setPixmap(picture);
}

void AboutDialog::mpOnShowEula()
{
    // Built on first use and kept for later calls; as a child of this dialog it is deleted with
    // it. If the resource cannot be opened the viewer still appears, with an empty text.
    if (!mvEulaViewer) {
        QByteArray text;
        QFile file(QStringLiteral(":/eula.txt"));
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll();
        mvEulaViewer = new QDialog(this, titleAndCloseOnly());
        mvEulaViewer->setObjectName(QStringLiteral("eulaViewer"));
        mvEulaViewer->setWindowTitle(QStringLiteral("Lumicaster"));
        auto *layout = new QVBoxLayout(mvEulaViewer);
        auto *viewer = new QTextEdit;
        viewer->setReadOnly(true);
        viewer->setContentsMargins(30, 30, 30, 30);
        viewer->setHtml(mfEulaHtml(text));
        layout->addWidget(viewer);
        closeButton(mvEulaViewer, layout);
    }
    // Set on each opening, so a size the user gave the viewer lasts until it is closed.
    mvEulaViewer->resize(800, 600);
    // Blocks until the viewer closes, but its nested event loop keeps timers and controller
    // signals running meanwhile.
    mvEulaViewer->exec();
}
