#include "JsonRpcParser.h"

#include "JsonRpcMessage.h"

#include <json/reader.h>

namespace unifiedprotocol {

namespace {

// The most JSON values one packet may hold. The protocol's widest messages (the receiver's displays
// with their sources, capability and MIME type lists) hold a few hundred; certificates and keys
// travel as single strings, resource data in the binary part. The reader makes a tree node of every
// value, so a packet at the size limit holding a million numbers would cost seconds and hundreds of
// megabytes before the first check.
constexpr size_t MaxValueCount = 10000;

// Skips a string whose opening quote is behind `p`, escapes included, as the reader does.
const char *skipString(const char *p, const char *end)
{
    while (p < end) {
        const char c = *p++;
        if (c == '"')
            break;
        if (c == '\\' && p < end)
            ++p;
    }
    return p;
}

// Skips a comment whose first '/' is behind `p`; a lone '/' is left to the reader to refuse.
const char *skipComment(const char *p, const char *end)
{
    if (p < end && *p == '*') {
        for (++p; p + 1 < end; ++p) {
            if (p[0] == '*' && p[1] == '/')
                return p + 2;
        }
        return end;
    }
    if (p < end && *p == '/') {
        while (p < end && *p != '\n' && *p != '\r')
            ++p;
    }
    return p;
}

// Whether the text holds at most MaxValueCount values, decided before the reader builds any. Every
// value but the root opens a container or follows a separator, so the root, the containers and the
// separators outside strings and comments bound the count from above. One pass, no allocation.
bool withinValueLimit(const std::string &text)
{
    size_t count = 1;
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        switch (*p++) {
        case '"':
            p = skipString(p, end);
            break;
        case '/':
            p = skipComment(p, end);
            break;
        case '[':
        case '{':
        case ',':
            if (++count > MaxValueCount)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

Json::Value memberOrNull(const Json::Value &root, const char *name)
{
    return root.isMember(name) ? root[name] : Json::Value();
}

} // namespace

void JsonRpcParser::stringToJson(const std::string &text, JsonRpcMessage &message)
{
    static const char *const function = "unifiedprotocol::JsonRpcParser::stringToJson";
    if (text.empty())
        throw JsonRpcException(-32700, "string is empty", __FILE__, function, __LINE__);

    // Refused as text that is no JSON: the reader is never asked to build it.
    if (!withinValueLimit(text))
        throw JsonRpcException(-32700, __FILE__, function, __LINE__);

    Json::Value root;
    bool parsed = false;
    try {
        Json::Reader reader;
        parsed = reader.parse(text, root, false);
    } catch (const Json::Exception &) {
        // The reader throws rather than fails on nesting beyond its depth limit.
        parsed = false;
    }
    if (!parsed)
        throw JsonRpcException(-32700, __FILE__, function, __LINE__);

    const Json::Value version = root.isObject() ? memberOrNull(root, "jsonrpc") : Json::Value();
    if (!version.isString() || version.asString() != "2.0")
        throw JsonRpcException(-32603, "Json Rpc Version is not valid", __FILE__, function, __LINE__);

    parseObjectType(root, message);
}

void JsonRpcParser::parseObjectType(const Json::Value &root, JsonRpcMessage &message)
{
    static const char *const function = "unifiedprotocol::JsonRpcParser::parseObjectType";
    const Json::Value method = memberOrNull(root, "method");
    if (!method.isNull()) {
        // Numbers and booleans are taken as their text; arrays and objects have none.
        if (method.isArray() || method.isObject())
            throw JsonRpcException(-32600, "method must be a string", __FILE__, function, __LINE__);
        message.setMethod(method.asString());
        if (root.isMember("id")) {
            message.setType(JSONRPC_REQUEST);
            validateAndSetRequestId(root, message);
        } else {
            message.setType(JSONRPC_NOTIFICATION);
        }
        message.setParams(memberOrNull(root, "params"));
        return;
    }
    if (root.isMember("id")) {
        parseJsonResponse(root, message);
        return;
    }
    throw JsonRpcException(-32603, "Invalid Packet", __FILE__, function, __LINE__);
}

void JsonRpcParser::parseJsonResponse(const Json::Value &root, JsonRpcMessage &message)
{
    static const char *const function = "unifiedprotocol::JsonRpcParser::parseJsonResponse";
    validateAndSetRequestId(root, message);
    const Json::Value result = memberOrNull(root, "result");
    const Json::Value error = memberOrNull(root, "error");
    message.setResult(result);
    message.setError(error);
    if (!result.isNull() && !error.isNull())
        throw JsonRpcException(-32605, "error and result can't be set at same time", __FILE__, function,
                               __LINE__);
    if (!result.isNull())
        message.setType(JSONRPC_RESPONSE_RESULT);
    else if (!error.isNull())
        message.setType(JSONRPC_RESPONSE_ERROR);
    else
        // Without either the message has no kind at all; the engine could only misroute it.
        throw JsonRpcException(-32605, "result or error must be set", __FILE__, function, __LINE__);
}

void JsonRpcParser::validateAndSetRequestId(const Json::Value &root, JsonRpcMessage &message)
{
    const Json::Value id = memberOrNull(root, "id");
    if (id.isString())
        message.setId(JsonRpcID(id.asString()));
    else if (id.isInt())
        message.setId(JsonRpcID(int32_t(id.asInt())));
    else if (id.isUInt())
        message.setId(JsonRpcID(uint32_t(id.asUInt())));
    else if (id.isInt64())
        message.setId(JsonRpcID(int64_t(id.asInt64())));
    else if (id.isUInt64())
        message.setId(JsonRpcID(uint64_t(id.asUInt64())));
    else if (id.isNull())
        message.setId(JsonRpcID());
    else
        throw JsonRpcException(-32603, "invalid id received", __FILE__,
                               "unifiedprotocol::JsonRpcParser::validateAndSetRequestId", __LINE__);
}

} // namespace unifiedprotocol
