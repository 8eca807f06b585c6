#include "UPPointerProtocolHandler.h"

#include "Exception.h"
#include "UPLogging.h"

#include <QBuffer>

namespace {

const char *const kPointerId = "1";

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

UPPointerProtocolHandler::UPPointerProtocolHandler(UPServer *owner,
                                                   unifiedprotocol::PointerModuleClient *module)
    : mvOwner(owner), mvPointerModule(module)
{
    if (!mvPointerModule)
        return;
    mvPointerModule->setEventListener(this);
    try {
        unifiedprotocol::StartPointerParams params;
        params.targetType = unifiedprotocol::POINTER_TARGET_FULL;
        mvPointerModule->startPointer(params, 0);
    } catch (const unifiedprotocol::Exception &e) {
        upLogDebug(QStringLiteral("[UPPointerProtocolHandler::UPPointerProtocolHandler] Exception: %1")
                       .arg(upExceptionText(e)));
    }
}

UPPointerProtocolHandler::~UPPointerProtocolHandler()
{
    if (mvPointerModule)
        mvPointerModule->setEventListener(nullptr);
}

void UPPointerProtocolHandler::resetSentCursors()
{
    mvSentCursorHandles.clear();
}

void UPPointerProtocolHandler::mfSendDescription(int x, int y, const TVKCursor &cursor)
{
    const QByteArray colour = png(cursor.mvColorImage);
    const QByteArray andMask = png(cursor.mvAndMask);
    const QByteArray xorMask = png(cursor.mvXorMask);
    unifiedprotocol::PointerInfoParams info;
    info.pointerID = kPointerId;
    info.x = x;
    info.y = y;
    info.visible = true;
    info.containsCursorDescription = 1;
    info.handle = cursor.mvHandle;
    info.showShadow = !cursor.mvHideShadow;
    info.hotSpotX = cursor.mvHotSpotX;
    info.hotSpotY = cursor.mvHotSpotY;
    info.colorComponent = colour.constData();
    info.sizeColorComponent = uint32_t(colour.size());
    info.andComponent = andMask.constData();
    info.sizeANDComponent = uint32_t(andMask.size());
    info.xorComponent = xorMask.constData();
    info.sizeXORComponent = uint32_t(xorMask.size());
    // Counted as sent even when the call fails: the next shape change tries again.
    mvSentCursorHandles.append(cursor.mvHandle);
    mvLastCursorHandle = cursor.mvHandle;
    mvPointerModule->setPointer(info);
}

void UPPointerProtocolHandler::setPointerState(int x, int y, const TVKCursor &cursor)
{
    if (!mvPointerModule)
        return;
    try {
        if (cursor.mvVisible && !mvSentCursorHandles.contains(cursor.mvHandle)) {
            mfSendDescription(x, y, cursor);
        } else if (cursor.mvHandle == mvLastCursorHandle) {
            unifiedprotocol::PointerCoordinatesParams coordinates;
            coordinates.pointerID = kPointerId;
            coordinates.x = x;
            coordinates.y = y;
            coordinates.visible = cursor.mvVisible;
            mvPointerModule->setPointerCoordinates(coordinates);
        } else {
            unifiedprotocol::PointerInfoParams info;
            info.pointerID = kPointerId;
            info.x = x;
            info.y = y;
            info.visible = cursor.mvVisible;
            info.containsCursorDescription = 0;
            info.handle = cursor.mvHandle;
            mvLastCursorHandle = cursor.mvHandle;
            mvPointerModule->setPointer(info);
        }
    } catch (const unifiedprotocol::Exception &e) {
        upLogDebug(QStringLiteral("[UPPointerProtocolHandler::setPointerState] Exception: %1")
                       .arg(upExceptionText(e)));
    }
}
