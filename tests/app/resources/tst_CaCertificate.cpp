/*
 * Checks the CA certificate built into the program with the openssl command line tool: the
 * resource is copied to a temporary file, inspected, and then used to verify leaf certificates
 * from the folder named by LUMI_UNIFIED_PKI. The tool has to be on the search path and the
 * variable set.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

namespace {

// Runs openssl with the arguments; the exit code and the merged output.
QPair<int, QByteArray> openssl(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // Also false when openssl cannot be started; -1 differs from the exit code 0 that means
    // success.
    if (!process.waitForFinished(30000))
        return {-1, QByteArray()};
    return {process.exitCode(), process.readAll()};
}

QString pki(const char *name)
{
    return qEnvironmentVariable("LUMI_UNIFIED_PKI") + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

class TestCaCertificate : public QObject
{
    Q_OBJECT
private slots:
    void caCertificate_data();
    void caCertificate();
};

void TestCaCertificate::caCertificate_data()
{
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<bool>("chains");
    QTest::newRow("baseunit") << pki("baseunit.pem") << true;
    QTest::newRow("device") << pki("device.pem") << true;
    // The counterpart that must be refused, so a check that accepts every leaf fails.
    QTest::newRow("foreign_baseunit") << pki("foreign_baseunit.pem") << false;
}

void TestCaCertificate::caCertificate()
{
    QFETCH(QString, leaf);
    QFETCH(bool, chains);
    QFile resource(QStringLiteral(":/caCertificate"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    const QByteArray pem = resource.readAll();
    QVERIFY(pem.startsWith("-----BEGIN CERTIFICATE-----"));
    QVERIFY(!pem.contains("PRIVATE KEY"));

    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(pem);
    // openssl opens the file by name from another process, so the buffered bytes have to be
    // written out first.
    file.flush();
    const auto constraints = openssl({"x509", "-noout", "-ext", "basicConstraints", "-in", file.fileName()});
    QCOMPARE(constraints.first, 0);
    QVERIFY2(constraints.second.contains("CA:TRUE"), constraints.second.constData());

    const auto verify = openssl({"verify", "-CAfile", file.fileName(), leaf});
    QCOMPARE(verify.first == 0, chains);
}

// No QApplication: the resource must open before one exists.
int main(int argc, char **argv)
{
    TestCaCertificate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CaCertificate.moc"
