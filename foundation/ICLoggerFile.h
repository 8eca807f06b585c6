#pragma once

#include "ICLoggerObserver.h"

#include <QFileInfo>
#include <QMutex>
#include <QString>

#include <memory>

class QFile;
class QTextStream;

// Log sink that writes items to a text file: a header line when a file starts, then one line per
// item in the long form (type, class id, thread id, thread name, time, message) or, when a program
// argument begins with "ic_simple_logging", the short form (type and message). With a maximum size
// the full file is moved aside to numbered backups (name_1.suffix is the newest) and restarted.
// Runs in its own thread once attached; every write happens there.
class ICLoggerFile : public ICLoggerObserver
{
    Q_OBJECT
public:
    // An empty file name gives "iclogger<hh_mm_ss>.log" in the current directory. maxSizeKb <= 0 means
    // no limit. Without append an existing file is truncated. A file that cannot be opened leaves the
    // sink attached but silent.
    ICLoggerFile(const QString &fileName, int level, int maxSizeKb, int backupCount, bool append);
    ~ICLoggerFile() override;

    QString mpGetFileName() const { return mvFileName; }
    // The file opened and takes the items; decided in the constructor, before the sink's thread runs.
    bool mpIsUsable() const { return mvUsable; }

    void mpInitialize() override;
    void mpLogEvent(const ICLoggerItem &item) override;
    void mpFinalize() override;

private:
    void mfCheckSize();
    void mfRotate();
    void mfWriteHeader();
    bool mfOpen(bool append);
    QString mfBackupName(int number) const;

    QFile *mvFile = nullptr;
    std::unique_ptr<QTextStream> mvStream;
    QMutex mvFileMutex;
    QString mvFileName;
    qint64 mvMaxSize = 0;
    int mvBackupCount = 0;
    std::unique_ptr<QFileInfo> mvFileInfo;
    QString mvDirectory;
    QString mvBaseName;
    QString mvSuffix;
    bool mvShortFormat = false;
    bool mvUsable = false;
};
