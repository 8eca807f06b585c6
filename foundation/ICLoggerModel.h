#pragma once

#include "ICLoggerItem.h"

#include <QList>
#include <QMutex>
#include <QObject>

class ICLoggerObserver;

// The log types by name; every log call of the program passes one of these.
enum ICLogLevel : int {
    gLogStatus = -1, // always passes
    gLogDebug = 0,
    gLogDiag = 1,
    gLogInfo = 2,
    gLogWarn = 3,
    gLogError = 4,
    gLogFatal = 5,
};

// The process-wide logging model. mpLog is safe from any thread, never fails and never waits for
// a sink: sinks with a thread of their own receive items as queued events.
//
// Log types: -1 status (always passes), 0 debug, 1 diag, 2 info, 3 warn, 4 error, 5 fatal.
class ICLoggerModel : public QObject
{
    Q_OBJECT
public:
    // Empty name: the default model. Other names: a model per name. Never null; created on first use.
    static ICLoggerModel *mpGetInstance(const QString &name = QString());

    void mpLog(int type, const QString &message, qint64 classId = 0);
    bool mpHasObservers();

    // Attaches a sink; from then on the model owns it. With ownThread the sink runs in a new
    // thread named after it. Attaching an attached sink does nothing.
    void mpAddObserver(ICLoggerObserver *observer, bool ownThread);
    // Finalises and deletes one attached sink, or every sink when observer is null. Blocks until
    // the sink's thread has ended, so it must not be called from that thread. Unknown sinks are left alone.
    void mpRemoveObserver(ICLoggerObserver *observer);
    // Called by an attached observer whose level changed.
    void mfUpdateMinimumType(int oldLevel, int newLevel);

    // The lowest level any attached sink wants (5 without sinks).
    int mpGetMinimumLevel();

    static int mpTypeFromString(const QString &word);
    static QString mpTypeToString(int type);

    ~ICLoggerModel() override;

signals:
    void mpSignalLogItem(const ICLoggerItem &item);

private:
    ICLoggerModel();
    void mfFinalizeAndDelete(ICLoggerObserver *observer);
    int mfLowestObserverLevel() const;

    QList<ICLoggerObserver *> mvObservers;
    QMutex mvLogMutex;
    QMutex mvObserverMutex;
    int mvMinimumLevel = 5;
};

// Forwards Qt's own diagnostic messages into the default model.
void gfQtMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

// Shorthand for the default model's log call with class id 0.
inline void gfLog(int type, const QString &message)
{
    ICLoggerModel::mpGetInstance()->mpLog(type, message, 0);
}
