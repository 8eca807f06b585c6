/*
 * Opens a path through platform::openPrivateFile in four modes against three starting states and
 * checks the outcome on the real file system. The data function turns a small table into twelve
 * rows. The test body then builds each row's starting state in fresh temporary folders, opens,
 * writes and compares errno, content and permission bits.
 */
#include "platform/PrivateFile.h"

#include "TempDir.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::PrivateFileMode;

Q_DECLARE_METATYPE(PrivateFileMode)

namespace {

// A file that cannot be opened reads as "<absent>", which keeps a missing file distinct from an
// empty one in the comparisons.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

} // namespace

class TestPrivateFile : public QObject
{
    Q_OBJECT

private slots:
    // What is at the path before the open: nothing, a file holding "old", or a link to a file
    // elsewhere holding "precious". Each open writes "new".
    void modes_data()
    {
        QTest::addColumn<PrivateFileMode>("mode");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("after");

        const struct
        {
            const char *name;
            PrivateFileMode mode;
            QByteArray absent, existing;
            int existingError;
        } modes[] = {
            {"create new", PrivateFileMode::CreateNew, "new", "old", EEXIST},
            {"truncate", PrivateFileMode::Truncate, "new", "new", 0},
            {"append", PrivateFileMode::Append, "new", "oldnew", 0},
            {"append existing", PrivateFileMode::AppendExisting, "<absent>", "oldnew", 0},
        };
        // Three rows come from each mode. For "create new" they expect error 0 and "new" with
        // nothing there, EEXIST and an untouched "old" for a file, and EEXIST for a link.
        for (const auto &m : modes) {
            QTest::addRow("%s, absent", m.name)
                << m.mode << "absent" << (m.absent == "<absent>" ? ENOENT : 0) << m.absent;
            QTest::addRow("%s, file", m.name) << m.mode << "file" << m.existingError << m.existing;
            // A planted link is never followed, whatever the mode (O_EXCL reports it as existing).
            QTest::addRow("%s, link", m.name)
                << m.mode << "link" << (m.mode == PrivateFileMode::CreateNew ? EEXIST : ELOOP)
                << QByteArray();
        }
    }

    void modes()
    {
        QFETCH(PrivateFileMode, mode);
        QFETCH(QString, before);
        QFETCH(int, error);
        QFETCH(QByteArray, after);

        TempDir dir;
        TempDir elsewhere;
        const QString victim = elsewhere.write(QStringLiteral("victim"), "precious");
        const QString path = dir.file(QStringLiteral("some.log"));
        if (before == QLatin1String("file"))
            dir.write(QStringLiteral("some.log"), "old");
        if (before == QLatin1String("link"))
            QVERIFY(QFile::link(victim, path));

        const int fd = platform::openPrivateFile(QFile::encodeName(path).constData(), mode);
        // Saved at once, because the write, fcntl and close below may overwrite errno.
        const int openError = errno;
        if (fd >= 0) {
            QCOMPARE(::write(fd, "new", 3), ssize_t(3));
            QVERIFY(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
            ::close(fd);
        }
        // errno means something only after a failure, so a successful open counts as 0.
        QCOMPARE(fd < 0 ? openError : 0, error);
        QCOMPARE(contentOf(victim), QByteArray("precious"));
        // Reading the path would follow the link to the victim, so these rows carry no expected
        // content and end here.
        if (before == QLatin1String("link"))
            return;
        QCOMPARE(contentOf(path), after);
        // Permission bits are checked just for a file this open created; one that was there before
        // has the bits it was written with.
        if (before == QLatin1String("absent") && fd >= 0) {
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0600);
        }
    }
};

QTEST_GUILESS_MAIN(TestPrivateFile)
#include "tst_PrivateFile.moc"
