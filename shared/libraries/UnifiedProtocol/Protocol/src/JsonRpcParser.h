#pragma once

#include <json/value.h>

#include <string>

namespace unifiedprotocol {

class JsonRpcMessage;

// Reads one packet text into a message. Stateless. Every refusal is a JsonRpcException: no error of
// the JSON library leaves it. A failed read may leave the message partly filled. A text of more than
// 10000 JSON values is refused like one that is no JSON, before any of them is built.
class JsonRpcParser
{
public:
    void stringToJson(const std::string &text, JsonRpcMessage &message);
    void parseObjectType(const Json::Value &root, JsonRpcMessage &message);
    void parseJsonResponse(const Json::Value &root, JsonRpcMessage &message);
    void validateAndSetRequestId(const Json::Value &root, JsonRpcMessage &message);
};

} // namespace unifiedprotocol
