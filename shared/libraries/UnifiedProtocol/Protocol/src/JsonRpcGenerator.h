#pragma once

#include <json/value.h>

#include <string>

namespace unifiedprotocol {

class JsonRpcMessage;

// Writes messages as compact JSON: members in ascending name order, one "\n" at the end. Stateless.
// Every refusal is a JsonRpcException.
class JsonRpcGenerator
{
public:
    std::string generate(const JsonRpcMessage &message);
    void buildJsonRpc(const JsonRpcMessage &message, Json::Value &root);
    void buildRequest(const JsonRpcMessage &message, Json::Value &root);
    void buildNotification(const JsonRpcMessage &message, Json::Value &root);
    void buildResponse(const JsonRpcMessage &message, Json::Value &root);
};

} // namespace unifiedprotocol
