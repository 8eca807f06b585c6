#pragma once

#include "ClientCore.h"
#include "UserMessage.h"
#include "UserMessageManager.h"

// The popup with this identifier that is not going away, or null.
inline UserMessage *gfFindPopup(ClientCore &aCore, const QString &aId)
{
    for (UserMessage *message : aCore.mpGetUserMessageManager()->mpGetMessages()) {
        if (message->mpGetId() == aId && !message->mpIsDisappearing())
            return message;
    }
    return nullptr;
}
