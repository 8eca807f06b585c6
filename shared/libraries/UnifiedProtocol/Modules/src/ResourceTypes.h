#pragma once

#include "ErrorCodes.h"

#include <cstdint>
#include <set>
#include <string>

namespace unifiedprotocol {

enum MimeType
{
    MIME_ANY = 0,
    MIME_IMAGE_JPG = 1,
    MIME_IMAGE_PNG = 2,
};

// "any", "image/jpg", "image/png"; any other name is "any".
MimeType stringToMimeType(const std::string &name);
std::string mimeTypeToString(int type);

struct ResourcesNotificationParams
{
    uint32_t maxSizeTotal = 0;
    uint32_t maxSizeSegment = 0;
    std::set<int> supportedMimeTypes;
};

// One upload. The module owns the record while the upload runs; `data` is owned with it only
// when `dataInMemory` is set by the module that allocated it.
struct Resource
{
    std::string resourceID;
    std::string description;
    std::string mimeType;
    const char *data = nullptr;
    uint32_t totalSize = 0;
    int32_t context = 0;
    uint32_t remaining = 0;
    uint32_t nrOfSegments = 0;
    uint32_t segment = 0;
    bool dataInMemory = false;
};

struct ResourceRemovedParams
{
    std::set<std::string> resourcesID;
    std::string reason;
};

struct AddResourceReply
{
    ReplyStatus status;
    std::string resourceID;
};

} // namespace unifiedprotocol
