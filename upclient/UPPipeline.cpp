#include "UPPipeline.h"

#include "ICLoggerModel.h"
#include "UPData.h"
#include "UPElement.h"

UPPipeline::UPPipeline(TVKTimestampProvider *provider) : mvTimestampProvider(provider)
{
}

UPPipeline::~UPPipeline()
{
    mfReleaseElements({});
    mfReleaseDataItems();
}

void UPPipeline::start()
{
    if (mvRunning)
        return;
    mvRunning = true;
    gfLog(gLogDebug, QStringLiteral("[UPPipeline::start] Initializing pipeline started."));
    buildPipeline();
    gfLog(gLogDebug, QStringLiteral("[UPPipeline::start] Initializing pipeline finished."));
}

void UPPipeline::stop()
{
    if (!mvRunning)
        return;
    gfLog(gLogDebug, QStringLiteral("[UPPipeline::stop] Destructing pipeline started."));
    destroyPipeline();
    gfLog(gLogDebug, QStringLiteral("[UPPipeline::stop] Destructing pipeline finished."));
    mvRunning = false;
}

void UPPipeline::pause()
{
    if (mvPaused)
        return;
    mvPaused = true;
    updateState();
}

void UPPipeline::resume()
{
    if (!mvPaused)
        return;
    mvPaused = false;
    updateState();
}

void UPPipeline::updateState()
{
    if (mvPaused || !mvRunning)
        stopElements();
    else
        startElements();
}

void UPPipeline::startElements()
{
    for (auto it = mvElements.cbegin(); it != mvElements.cend(); ++it) {
        gfLog(gLogDebug, QStringLiteral("[UPPipeline::startElements] Enabling %1").arg(it.key()));
        it.value()->mpSetEnabled(true);
    }
}

void UPPipeline::stopElements()
{
    for (auto it = mvElements.cbegin(); it != mvElements.cend(); ++it) {
        gfLog(gLogDebug, QStringLiteral("[UPPipeline::stopElements] Disabling %1").arg(it.key()));
        it.value()->mpSetEnabled(false);
    }
}

UPData *UPPipeline::getData()
{
    if (UPData *item = upTakeFreeItem(mvDataItems))
        return item;
    if (mvDataItems.size() >= mvMaxDataItems)
        return nullptr;
    UPData *item = createData(mvTimestampProvider);
    item->mpLock(QString());
    gfLog(gLogDebug, QStringLiteral("[UPPipeline::getData] Creating new data item."));
    mvDataItems.append(item);
    return item;
}

void UPPipeline::addElement(UPElement *element)
{
    delete mvElements.value(element->name());
    mvElements.insert(element->name(), element);
}

UPElement *UPPipeline::findElement(const QString &name) const
{
    return mvElements.value(name);
}

void UPPipeline::mfReleaseElements(const QStringList &firstOnes)
{
    for (const QString &name : firstOnes) {
        UPElement *element = mvElements.take(name);
        if (element) {
            element->mpSetEnabled(false);
            delete element;
        }
    }
    for (UPElement *element : qAsConst(mvElements)) {
        element->mpSetEnabled(false);
        delete element;
    }
    mvElements.clear();
}

void UPPipeline::mfReleaseDataItems()
{
    const QList<UPData *> items = mvDataItems;
    mvDataItems.clear();
    for (UPData *item : items)
        item->mpUnlock(QString());
}
