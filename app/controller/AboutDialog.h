#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTimer>

#include <memory>

class ClientCore;
class QLabel;
class QTableWidget;
class RotatedPixmapSet;

// Paints the version table's marks: a good or bad check image for "Yes" and "No", and for "?" the
// gray tray icon turning once every 3 seconds; other texts as text.
class VersionTableItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit VersionTableItemDelegate(QObject *apParent = nullptr);
    ~VersionTableItemDelegate() override;

    void paint(QPainter *apPainter, const QStyleOptionViewItem &aOption,
               const QModelIndex &aIndex) const override;

private:
    std::unique_ptr<RotatedPixmapSet> mvWaiting;
    QElapsedTimer mvClock;
};

// The About dialog: the version table of client, Button and Base Unit with up-to-date marks, the
// build stamp, the pairing lines, with logging on the Button's serial number and the connection ID,
// and the licence viewer. GUI thread only; everything is read from the controller when shown, on
// each of its state changes and, for the table, every 100 ms while visible.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    // What the dialog shows of the controller.
    struct Values
    {
        QString buttonVersion;
        QString baseUnitVersion;
        QString clientVersionOnBaseUnit;
        QString buttonFirmwareOnBaseUnit;
        QString meetingRoomName;
        QString ssid;
        QString pairingDeviceVersion;
        QString buttonSerialNumber;
        QString connectionId;
        bool loggingEnabled = false;
        int protocolType = 1;
    };

    // apController is not owned and must outlive the dialog.
    AboutDialog(QWidget *apParent, ClientCore *apController);
    ~AboutDialog() override;

    void setVisible(bool aVisible) override;

    // "?" when either text is empty, "Yes" when both are equal, else "No".
    static QString mfIsUpToDate(const QString &aVersion, const QString &aOffered);
    // The six cells column by column: the three versions, then the three up-to-date marks.
    static QStringList mfGetVersionTableCells(const Values &aValues);
    // The rich text below the table.
    static QString mfBuildText(const Values &aValues);
    // The licence text as HTML: its title bold, line feeds as "<br>".
    static QString mfEulaHtml(const QByteArray &aUtf8Text);

    // The version table (never shown itself, only rendered into the table label).
    QTableWidget *mpGetVersionTable() const { return mvVersionTable.get(); }
    bool mpIsRefreshing() const { return mvRefreshTimer.isActive(); }

public slots:
    void mpOnStateChanged();
    void mpOnUpdateVersionTable();
    void mpOnShowEula();

private:
    Values mfReadValues() const;
    void mfCreateVersionTable();
    void mfUpdateText();

    ClientCore *mvController;
    QDialog *mvEulaViewer = nullptr;
    QLabel *mvTextLabel = nullptr;
    QLabel *mvTableLabel = nullptr;
    std::unique_ptr<QTableWidget> mvVersionTable;
    QTimer mvRefreshTimer;
};
