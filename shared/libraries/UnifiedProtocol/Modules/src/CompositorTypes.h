#pragma once

#include "ErrorCodes.h"

#include <cstdint>
#include <list>
#include <set>
#include <string>

namespace unifiedprotocol {

enum LayoutOption
{
    LAYOUT_AUTO = 0,
    LAYOUT_FULL = 1,
    LAYOUT_QUADRANT1 = 2,
    LAYOUT_QUADRANT2 = 3,
    LAYOUT_QUADRANT3 = 4,
    LAYOUT_QUADRANT4 = 5,
};

enum SourceType
{
    SOURCE_AUDIO_VIDEO = 0,
    SOURCE_SLIDESHOW = 1,
};

enum Transition
{
    TRANSITION_AUTO = 0,
    TRANSITION_NONE = 1,
    TRANSITION_FADE = 2,
    TRANSITION_DISSOLVE = 3,
    TRANSITION_SLIDE_LEFT = 4,
    TRANSITION_SLIDE_RIGHT = 5,
    TRANSITION_SLIDE_UP = 6,
    TRANSITION_SLIDE_DOWN = 7,
};

enum EncryptionType
{
    ENCRYPTION_INVALID = 0,
    ENCRYPTION_NULL = 1,
    ENCRYPTION_SALSA20 = 2,
};

// Wire texts; a value without text gives "", a text outside the table auto, slideShow, auto and
// INVALID respectively (case matters).
std::string layoutOptionToString(int option);
LayoutOption stringToLayoutOption(const std::string &text);
std::string sourceTypeToString(int type);
SourceType stringToSourceType(const std::string &text);
std::string transitionToString(int transition);
Transition stringToTransition(const std::string &text);
std::string encryptionTypeToString(int type);
EncryptionType stringToEncryptionType(const std::string &text);

struct ShareSourceParams
{
    std::string sourceID;
    int32_t layoutOption = LAYOUT_AUTO;
};

struct ShareSourceReply : ReplyStatus
{
    std::string sharedSourceID;
};

struct UnshareSourceParams
{
    std::string sharedSourceID;
};

struct SetupSourceParams
{
    std::string sourceID;
    std::string sharedSourceID;
    int32_t width = 0;
    int32_t height = 0;
    int32_t horPadding = 0;
    int32_t verPadding = 0;
    int32_t encryptionType = ENCRYPTION_INVALID;
};

struct SetupSourceReply : ReplyStatus
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t horPadding = 0;
    int32_t verPadding = 0;
};

struct SenderSourceParams
{
    std::string id;
    std::string name;
    int32_t type = SOURCE_SLIDESHOW;
    bool primary = true;
    bool interactive = true;
    int32_t horResolution = 1920;
    int32_t verResolution = 1080;
};

struct ShowResourceParams
{
    std::string sourceID;
    std::string resourceID;
    int32_t transition = TRANSITION_AUTO;
};

struct ReplaceSourceParams
{
    std::string sourceID;
    std::string sharedSourceID;
};

struct RequestSetupSourceParams
{
    std::string sharedSourceID;
};

struct RequestSourceParams
{
    std::string sourceID;
};

// One encryption of the media data plane the receiver offers; the keys are Base64 text, kept as
// received and secret: they never reach a log line.
struct EncryptionInfo
{
    int32_t type = ENCRYPTION_INVALID;
    std::string encryptionKey;
    std::string authenticationKey;
};

struct DisplaySourceInfo
{
    std::string sharedSourceID;
    std::string sourceID;
    std::string producer;
    int32_t positionX = 0;
    int32_t positionY = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct DisplayInfo
{
    std::string displayID;
    std::string name;
    int32_t positionX = 0;
    int32_t positionY = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::list<DisplaySourceInfo> sources;
};

struct ReceiverNotificationParams
{
    bool canPlayAudio = false;
    bool canReplaceSource = false;
    bool canRotateSource = false;
    int32_t maximumFPS = 0;
    uint16_t mediaPort = 6545;
    std::set<int32_t> sourceTypes;
    std::set<int32_t> layoutOptions;
    std::set<int32_t> transitions;
    std::list<DisplayInfo> displays;
    std::list<EncryptionInfo> encryptionTypes;
};

struct SourcesUnsharedNotificationParams
{
    std::set<std::string> sharedSourcesID;
    std::string reason;
};

} // namespace unifiedprotocol
