#pragma once

#include "PointerModuleClient.h"
#include "TVKCursor.h"

#include <QList>
#include <QObject>

class UPServer;

// Starts the pointer module's pointer and sends the local pointer: a shape's full description (its
// three pictures as PNG) the first time it is shown, then only coordinates, or a record without
// description when an already sent shape comes back. Lives on the session owner's thread.
class UPPointerProtocolHandler : public QObject,
                                 public unifiedprotocol::PointerModuleClient::PointerModuleClientEventListener
{
    Q_OBJECT
public:
    UPPointerProtocolHandler(UPServer *owner, unifiedprotocol::PointerModuleClient *module);
    ~UPPointerProtocolHandler() override;

    void setPointerState(int x, int y, const TVKCursor &cursor);
    // The Base Unit is to get every shape's description again.
    void resetSentCursors();

    bool hasModule() const { return mvPointerModule != nullptr; }

    void pointerRemovedNotificationEvent(const unifiedprotocol::PointerRemovedParams &) override {}
    void startPointerReplyEvent(const unifiedprotocol::StartPointerReply &, int) override {}
    void stopPointerReplyEvent(const unifiedprotocol::ReplyStatus &, int) override {}
    void moduleDestroyedEvent() override { mvPointerModule = nullptr; }

private:
    void mfSendDescription(int x, int y, const TVKCursor &cursor);

    UPServer *mvOwner;
    unifiedprotocol::PointerModuleClient *mvPointerModule;
    QList<quint32> mvSentCursorHandles;
    quint32 mvLastCursorHandle = 0;
};
