/*
 * Reads resources built into the program and checks that their content is usable: pictures decode,
 * libraries start like ELF files, tray icons suit the turning animation, the licence is valid
 * UTF-8 and the certificate parses. The tests share no state, so their order does not matter.
 */
#include <QFile>
#include <QImage>
#include <QSslCertificate>
#include <QTextCodec>
#include <QTest>

// Runs without any application object: every resource must open before one exists.
class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void everyPathOpens_data();
    void everyPathOpens();
    void trayIconsAreSquare_data();
    void trayIconsAreSquare();
    void redIconShowsItsTurn();
    void licenceText();
    void caCertificateParses();
};

void TestResources::everyPathOpens_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opens");
    for (const char *path :
         {":/trayicon_gray.png", ":/trayicon_white.png", ":/trayicon_red.png", ":/trayicon_gray_mac.png",
          ":/trayicon_black_mac.png", ":/good_checkbox.png", ":/bad_checkbox.png", ":/kavro_logo.png",
          ":/Prismlet_Powered_hor_grayscale.png", ":/eula.txt", ":/caCertificate", ":/Hooklet.so",
          ":/Hooklet64.so", ":/vanscale.so", ":/libx264.so.164", ":/resources/osxcursor.png"})
        QTest::newRow(path) << QString::fromLatin1(path) << true;
    // Paths that must fail to open, the second for its capital letters alone.
    QTest::newRow("pause overlay icon") << QStringLiteral(":/icons/icon.png") << false;
    QTest::newRow("case matters") << QStringLiteral(":/TrayIcon_gray.png") << false;
}

void TestResources::everyPathOpens()
{
    QFETCH(QString, path);
    QFETCH(bool, opens);
    QFile file(path);
    QCOMPARE(file.open(QIODevice::ReadOnly), opens);
    if (!opens)
        return;
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.isEmpty());
    // Naming the format keeps the decoder from being guessed. Libraries are matched by ".so"
    // anywhere in the path because of "libx264.so.164". The ELF mark is written in two pieces, as
    // the E is a hex digit and would be read as part of the \x7f escape.
    if (path.endsWith(QLatin1String(".png")))
        QVERIFY2(!QImage::fromData(bytes, "PNG").isNull(), qPrintable(path));
    else if (path.contains(QLatin1String(".so")))
        QVERIFY2(bytes.startsWith("\x7f"
                                  "ELF"),
                 qPrintable(path));
}

void TestResources::trayIconsAreSquare_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path : {":/trayicon_gray.png", ":/trayicon_white.png", ":/trayicon_red.png"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

// The sharing animation turns the icon about (w/2, w/2): only a square one stays in place.
void TestResources::trayIconsAreSquare()
{
    QFETCH(QString, path);
    const QImage image(path);
    QVERIFY(!image.isNull());
    // A 32 by 24 icon, for example, has its centre at (16, 12) but would be turned about (16, 16)
    // and so wander.
    QCOMPARE(image.width(), image.height());
    QVERIFY(image.hasAlphaChannel());
}

// A picture that looks the same after a half turn would make the animation seem to stand still.
void TestResources::redIconShowsItsTurn()
{
    // One fixed format on both sides makes the comparison one of pixels. A missing icon fails as
    // well, since two null images are equal.
    const QImage image = QImage(QStringLiteral(":/trayicon_red.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage turned = image.transformed(QTransform().rotate(180));
    // Pictures of different sizes are unequal anyway, which would let the next check pass for the
    // wrong reason.
    QCOMPARE(turned.size(), image.size());
    QVERIFY(turned != image);
}

void TestResources::licenceText()
{
    QFile file(QStringLiteral(":/eula.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The UTF-8 byte order mark.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QTextCodec::ConverterState state;
    // The state counts invalid bytes, which toUnicode() would otherwise replace without notice.
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    QCOMPARE(state.invalidChars, 0);
    const QString title =
        QStringLiteral("Kavro \u2013 Lumicaster - End-User License Agreement (EULA / Software License)");
    QCOMPARE(text.count(title), 1);
}

void TestResources::caCertificateParses()
{
    QFile file(QStringLiteral(":/caCertificate"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    // Data that does not parse gives an empty list, so the size is checked before first() is
    // called.
    QCOMPARE(certificates.size(), 1);
    QVERIFY(!certificates.first().isNull());
}

int main(int argc, char **argv)
{
    TestResources test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Resources.moc"
