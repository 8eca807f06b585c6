#pragma once

#include "ICLoggerItem.h"

#include <QMutex>
#include <QObject>
#include <QPointer>

class ICLoggerModel;
class QThread;

// Base of every log sink. Once attached to a model the model owns the sink: it finalises and
// deletes it on removal. A sink filters items itself against its own level (type -1 always passes).
class ICLoggerObserver : public QObject
{
    Q_OBJECT
public:
    ICLoggerObserver(int level, const QString &name);
    ~ICLoggerObserver() override;

    // Stores the level and tells the model the observer is attached to, so its minimum follows.
    void mpSetLevel(int level);
    int mpGetLevel() const;
    QString mpGetName() const;

    // Used by the model.
    void mpSetThread(QThread *thread);
    QThread *mpGetThread() const;
    void mpSetModel(ICLoggerModel *model);
    ICLoggerModel *mpGetModel() const;

    // Whether an item of this type passes a minimum level.
    static bool mpPasses(int type, int level) { return type == -1 || type >= level; }

    virtual void mpInitialize() = 0;
    virtual void mpLogEvent(const ICLoggerItem &item) = 0;
    virtual void mpFinalize() = 0;

public slots:
    void mpSlotInitialize();
    void mpSlotLogEvent(const ICLoggerItem &item);
    void mpSlotFinalize();

private slots:
    void mpSlotPrepareForFinalization();

protected:
    void mfSetName(const QString &name);

private:
    QThread *mvThread = nullptr;
    mutable QMutex mvMutex;
    int mvLevel;
    QString mvName;
    QPointer<ICLoggerModel> mvModel;
};
