#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class TVKConnectionClient;
class TVKScreenGrabberDataBase;
class TVKTimestampProvider;
class UPData;
class UPElement;

// A chain of elements with a pool of at most ten data items, built on start and torn down on stop.
// Everything here runs on one thread (the grabber's); frames leave it only through the elements.
class UPPipeline : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxDataItems = 10;

    explicit UPPipeline(TVKTimestampProvider *provider);
    ~UPPipeline() override;

    void start();
    void stop();
    void pause();
    void resume();
    // A free item of the pool (moved to its end), a new one while the pool is below its limit, or null.
    UPData *getData();
    // Takes ownership.
    void addElement(UPElement *element);
    UPElement *findElement(const QString &name) const;
    template <class T> T *findElement(const QString &name) const
    {
        return dynamic_cast<T *>(findElement(name));
    }
    void startElements();
    void stopElements();

    bool isRunning() const { return mvRunning; }
    bool isPaused() const { return mvPaused; }
    const QList<UPData *> &dataItems() const { return mvDataItems; }

    QString mvDescriptor = QStringLiteral("unknown");
    QString mvHost;
    TVKConnectionClient *mvConnectionClient = nullptr;

protected:
    virtual UPData *createData(TVKTimestampProvider *provider) = 0;
    virtual void buildPipeline() = 0;
    virtual void destroyPipeline() = 0;
    virtual void updateState();

    // Deletes the elements (in the order the subclass gives) and lets go of the pool's hold on
    // each item: an item still held downstream lives until its last holder lets go.
    void mfReleaseElements(const QStringList &firstOnes);
    void mfReleaseDataItems();

    TVKTimestampProvider *mvTimestampProvider;
    bool mvRunning = false;
    bool mvPaused = true;
    QMap<QString, UPElement *> mvElements;
    QList<UPData *> mvDataItems;
    int mvMaxDataItems = kMaxDataItems;
};

// Takes the first pooled item that only the pool holds and moves it to the end of the list.
template <class Item> Item *upTakeFreeItem(QList<Item *> &pool)
{
    for (int i = 0; i < pool.size(); ++i) {
        Item *item = pool.at(i);
        if (!item->mpIsInUse()) {
            pool.move(i, pool.size() - 1);
            return item;
        }
    }
    return nullptr;
}
