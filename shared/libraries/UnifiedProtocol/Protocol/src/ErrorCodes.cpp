/*
 * Translates numeric error codes into fixed texts through two independent lookup tables, one keyed
 * by the named error codes and one by JSON-RPC error numbers. Neither lookup fails on an unknown
 * code, but their fallbacks differ: the first returns a visible word, the second an empty string.
 */
#include "ErrorCodes.h"

#include <map>

namespace unifiedprotocol {

std::string errorCodeToString(int code)
{
    // The texts are what peers and logs have always shown, misspellings included.
    static const std::map<int, const char *> texts = {
        {MODULE_LISTENER_NOT_CONFIGURED, "Module listerner not configured"},
        {JSON_PARSER_ERROR, "Json parser error"},
        {REQUIRED_PARAMETER_NOT_RECEIVED, "Required parameter not(/invalid) received"},
        {INVALID_PARAMETER_RECEIVED, "Invalid parameter received"},
        {INVALID_STATE_OPERATION, "Invalid state operation"},
        {INVALID_PROTOCOL_ROLE, "Invalid protocol role"},
        {RESPONSE_NOT_RECEIVED, "Response not received"},
        {UNSUPPORTED_CLIENT_TYPE, "Unsupported client type"},
        {LAYOUT_OPTION_NOT_SUPPORTED, "Layout option not supported"},
        {SCREEN_IS_FULL, "Screen is full"},
        {SHARING_NOT_ALLOWED, "Sharing not allowed"},
        {UPDATE_IN_PROGRESS, "Update in progress"},
        {NO_SCREEN_ATTACHED, "No screen attached"},
        {SLOT_DOES_NOT_EXIST, "Slot does not exist"},
        {UNSHARING_NOT_ALLOWED, "Unsharing not allowed"},
        {RESOURCE_ADDITION_FAILED, "Resource addition failed"},
        {USER_IS_LOCKED, "User is locked"},
        {NO_COMMON_AUTHENTICATION_BOX_TYPE, "No common authentication box type found"},
        {UNDEFINED_AUTHENTICATION_ERROR, "Undefined authentication error"},
    };
    // Looked up with find because the table is const and an unknown code must not add an entry.
    const auto it = texts.find(code);
    return it == texts.end() ? "Invalid" : it->second;
}

// Takes the negative JSON-RPC numbers: -32601 gives the text about an unavailable method, while
// -32000 is not in the table and gives an empty string.
std::string jsonRpcErrorText(int code)
{
    // Built once, on the first call, and then shared by later calls. Keys must stay distinct: on a
    // duplicate, std::map keeps one entry and silently drops the other.
    static const std::map<int, const char *> texts = {
        {-32600, "The JSON sent is not a valid JSON-RPC Request object"},
        {-32601, "The method being requested is not available on this server"},
        {-32602, "Invalid method parameters (invalid name and/or type) recognised"},
        {-32603, ""},
        {-32604, "The JSON sent is not a valid JSON-RPC Notification object"},
        {-32605, "The JSON sent is not a valid JSON-RPC Response object"},
        {-32700, "The JSON-Object is not JSON-Valid"},
    };
    const auto it = texts.find(code);
    return it == texts.end() ? std::string() : it->second;
}

} // namespace unifiedprotocol
