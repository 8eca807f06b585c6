/*
 * Writes accepted log items to a file through a QTextStream and restarts that file once it exceeds
 * a size limit. The constructor opens the file, derives the parts of the backup names and settles
 * whether the sink is usable. An item then goes through mpLogEvent, which first lets mfCheckSize
 * rotate or truncate; mpFinalize drops the stream and closes the file. mvStream sits on top of
 * mvFile, so a restart discards the stream before the file is closed or cut. mvFileMutex covers
 * both logging and finalising.
 */
#include "ICLoggerFile.h"

#include "platform/PrivateFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char *gfTypeWord(int type)
{
    switch (type) {
    case -1:
        return "Status";
    case 0:
        return "Debug";
    case 1:
        return "Diag";
    case 2:
        return "Info";
    case 3:
        return "Warn";
    case 4:
        return "Error";
    case 5:
        return "Fatal";
    default:
        return "Unknown";
    }
}

bool gfShortFormatRequested()
{
    // The arguments are only available once the application object exists; a sink built earlier
    // uses the long form.
    if (!QCoreApplication::instance())
        return false;
    const QStringList arguments = QCoreApplication::arguments();
    for (const QString &argument : arguments) {
        if (argument.toLower().startsWith(QLatin1String("ic_simple_logging")))
            return true;
    }
    return false;
}

} // namespace

ICLoggerFile::ICLoggerFile(const QString &fileName, int level, int maxSizeKb, int backupCount, bool append)
    : ICLoggerObserver(level, QStringLiteral("Observer Thread")), mvFileName(fileName),
      mvMaxSize(qint64(maxSizeKb) * 1024), mvBackupCount(backupCount)
{
    if (mvFileName.isEmpty())
        mvFileName = QStringLiteral("iclogger") + QTime::currentTime().toString(QStringLiteral("hh_mm_ss")) +
                     QStringLiteral(".log");

    // As a child of the sink, the QFile moves along when the sink is moved to its own thread.
    mvFile = new QFile(mvFileName, this);
    const bool open = mfOpen(append);

    mvFileInfo = std::make_unique<QFileInfo>(mvFileName);
    mvDirectory = mvFileInfo->absolutePath();
    mvBaseName = mvFileInfo->baseName();
    mvSuffix = mvFileInfo->completeSuffix();
    mfSetName(QStringLiteral("Observer Thread for ") + mvBaseName);
    mvShortFormat = gfShortFormatRequested();

    if (open)
        mvUsable = mvFileInfo->isWritable();
    if (mvUsable)
        mvStream = std::make_unique<QTextStream>(mvFile);
    // Appending to a file that already has content adds no second header; an empty file gets one
    // either way.
    if (mvStream && !(append && mvFile->size() > 0))
        mfWriteHeader();
}

// Defined here because QTextStream is incomplete in the header. The member mvStream is destroyed
// before QObject deletes the child mvFile, so the stream never outlives its device.
ICLoggerFile::~ICLoggerFile() = default;

void ICLoggerFile::mpInitialize()
{
}

void ICLoggerFile::mpFinalize()
{
    QMutexLocker lock(&mvFileMutex);
    mvStream.reset();
    mvFileInfo.reset();
    mvFile->close();
}

void ICLoggerFile::mpLogEvent(const ICLoggerItem &item)
{
    if (!mvUsable || !mpPasses(item.mpGetType(), mpGetLevel()))
        return;
    QMutexLocker lock(&mvFileMutex);
    // mvFileInfo is null once mpFinalize has run, so a late item neither rotates the closed file
    // nor, with the stream gone as well, gets written.
    if (mvFileInfo)
        mfCheckSize();
    if (!mvStream)
        return;

    QTextStream &out = *mvStream;
    out << gfTypeWord(item.mpGetType());
    if (mvShortFormat) {
        out << "\t: ";
    } else {
        const QString threadName = item.mpGetThreadName();
        out << "\t: Class " << QString::number(item.mpGetClassId(), 16) << "\t: PID " << item.mpGetThreadId()
            << "\t: PName " << (threadName.isEmpty() ? QStringLiteral("Unknown") : threadName)
            << item.mpGetTime().toString(QStringLiteral("\t: dd.MM.yyyy hh:mm:ss.zzz\t: "));
    }
    out << item.mpGetMessage() << "\r\n";
    out.flush();
}

bool ICLoggerFile::mfOpen(bool append)
{
    // A link planted at the log's path is refused, not followed; the file is its owner's alone.
    const QByteArray path = QFile::encodeName(mvFileName);
    const int fd = platform::openPrivateFile(path.constData(), append ? platform::PrivateFileMode::Append
                                                                      : platform::PrivateFileMode::Truncate);
    if (fd < 0) {
        // Saved first because the calls that follow may change errno.
        const int error = errno;
        std::fprintf(stderr, "Cannot open the log file %s: %s\n", path.constData(),
                     error == ELOOP ? "it is a symbolic link" : std::strerror(error));
        return false;
    }
    const QIODevice::OpenMode mode = append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly;
    // Opened by descriptor, the file forgets its name: the name stays in mvFileName.
    if (mvFile->open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

QString ICLoggerFile::mfBackupName(int number) const
{
    // For /var/log/app.log backup 1 is /var/log/app_1.log. The suffix is all that follows the
    // first dot, so app.x.log gives app_1.x.log.
    return QStringLiteral("%1/%2_%3.%4").arg(mvDirectory, mvBaseName, QString::number(number), mvSuffix);
}

void ICLoggerFile::mfWriteHeader()
{
    *mvStream << "===== Log format: " << QString::number(2.0, 'f', 1) << " Log file started on "
              << QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) << " =====\r\n";
    mvStream->flush();
}

void ICLoggerFile::mfCheckSize()
{
    // Checked before the item is written, so a file may pass the limit by its last line. A
    // maxSizeKb of 100 allows 102400 bytes.
    if (mvMaxSize <= 0 || mvFile->size() <= mvMaxSize)
        return;
    if (mvBackupCount >= 1) {
        mfRotate();
    } else {
        // Without backups the old content is discarded and the same open file starts again from
        // empty.
        if (mvStream)
            mvStream->flush();
        mvStream.reset();
        mvFile->resize(0);
        mvStream = std::make_unique<QTextStream>(mvFile);
    }
    if (mvStream)
        mfWriteHeader();
}

void ICLoggerFile::mfRotate()
{
    // Runs from the oldest down so that each name is free before it is needed: with three backups,
    // _2 becomes _3 and then _1 becomes _2. The target is removed first because QFile::rename does
    // not overwrite.
    for (int n = mvBackupCount; n >= 2; --n) {
        if (QFile::exists(mfBackupName(n - 1))) {
            if (QFile::exists(mfBackupName(n)))
                QFile::remove(mfBackupName(n));
            QFile::rename(mfBackupName(n - 1), mfBackupName(n));
        }
    }

    if (mvStream) {
        *mvStream << "Status:\t------------------------------------------------\r\n"
                  << "Status:\tMaximum file size reached (" << mvMaxSize / 1024 << " kB).\r\n";
        mvStream->flush();
    }
    // The stream must go before the file it writes to is closed.
    mvStream.reset();
    const QString firstBackup = mfBackupName(1);
    if (QFile::exists(firstBackup))
        QFile::remove(firstBackup);
    mvFile->close();
    // When the full file cannot be moved aside it is kept and written on, so nothing already logged is lost.
    const bool moved = QFile::rename(mvFileName, firstBackup);
    const bool open = mfOpen(!moved);
    if (open)
        mvStream = std::make_unique<QTextStream>(mvFile);
}
