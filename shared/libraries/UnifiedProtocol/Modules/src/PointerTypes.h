#pragma once

#include "ErrorCodes.h"

#include <cstdint>
#include <string>

namespace unifiedprotocol {

enum PointerTargetType
{
    POINTER_TARGET_FULL = 0,
    POINTER_TARGET_DISPLAY = 1,
    POINTER_TARGET_SHARED_SOURCE = 2,
};

// "full", "display", "sharedSourceID"; any other value gives "", any other text full.
std::string pointerTargetTypeToString(int type);
int stringToPointerTargetType(const std::string &text);

struct StartPointerParams
{
    int targetType = POINTER_TARGET_FULL;
    std::string targetID;
};

struct PointerCoordinatesParams
{
    std::string pointerID;
    int x = 0;
    int y = 0;
    bool visible = true;
};

struct PointerInfoParams
{
    uint8_t containsCursorDescription = 0;
    uint32_t handle = 0;
    bool showShadow = true;
    int hotSpotX = 0;
    int hotSpotY = 0;
    uint32_t sizeColorComponent = 0;
    uint32_t sizeANDComponent = 0;
    uint32_t sizeXORComponent = 0;
    const char *colorComponent = nullptr; // not owned
    const char *andComponent = nullptr;
    const char *xorComponent = nullptr;
    std::string pointerID;
    int x = 0;
    int y = 0;
    bool visible = true;
};

struct StartPointerReply : ReplyStatus
{
    std::string pointerID;
};

struct PointerRemovedParams
{
    std::string pointerID;
    std::string sharedsourcesID;
    std::string reason = "Server removed this pointer operation.";
};

} // namespace unifiedprotocol
