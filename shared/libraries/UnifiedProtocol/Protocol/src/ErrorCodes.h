#pragma once

#include <cstdint>
#include <string>

namespace unifiedprotocol {

// Module error codes, sent as the "code" of error responses and notifications. By first digit:
// 1 protocol and module handling, 2 client type, 3 compositor, 4 resource, 5 authentication.
// A peer's error reply may carry any integer (JSON-RPC's own codes are negative): the fixed type
// lets such a code be kept as it came.
enum ErrorCodes : int32_t
{
    INVALID = 1000,
    MODULE_LISTENER_NOT_CONFIGURED = 1001,
    JSON_PARSER_ERROR = 1002,
    REQUIRED_PARAMETER_NOT_RECEIVED = 1003,
    INVALID_PARAMETER_RECEIVED = 1004,
    INVALID_STATE_OPERATION = 1005,
    INVALID_PROTOCOL_ROLE = 1006,
    RESPONSE_NOT_RECEIVED = 1007,
    UNSUPPORTED_CLIENT_TYPE = 2001,
    LAYOUT_OPTION_NOT_SUPPORTED = 3001,
    SCREEN_IS_FULL = 3002,
    SHARING_NOT_ALLOWED = 3003,
    UPDATE_IN_PROGRESS = 3004,
    NO_SCREEN_ATTACHED = 3005,
    SLOT_DOES_NOT_EXIST = 3100,
    UNSHARING_NOT_ALLOWED = 3101,
    RESOURCE_ADDITION_FAILED = 4001,
    USER_IS_LOCKED = 5001,
    NO_COMMON_AUTHENTICATION_BOX_TYPE = 5002,
    UNDEFINED_AUTHENTICATION_ERROR = 5003,
};

// The text of a module error code; "Invalid" for 1000 and for any code not in the table.
std::string errorCodeToString(int code);

// This library's text of a JSON-RPC error code; empty for -32603 and for unknown codes.
std::string jsonRpcErrorText(int code);

// Outcome of one reply, handed to the application's listeners.
struct ReplyStatus
{
    uint8_t status = 0; // 0 success, 1 failure
    ErrorCodes errorCode = INVALID;
    std::string errorMessage;
};

} // namespace unifiedprotocol
