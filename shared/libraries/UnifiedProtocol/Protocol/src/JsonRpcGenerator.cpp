#include "JsonRpcGenerator.h"

#include "JsonRpcMessage.h"

#include <json/writer.h>

namespace unifiedprotocol {

namespace {

Json::Value idToJson(const JsonRpcID &id, const char *function)
{
    try {
        switch (id.getType()) {
        case JSONRPC_ID_INT:
            return Json::Value(id.asInt());
        case JSONRPC_ID_UINT:
            return Json::Value(id.asUint());
        case JSONRPC_ID_INT64:
            return Json::Value(Json::Int64(id.asInt64()));
        case JSONRPC_ID_UINT64:
            return Json::Value(Json::UInt64(id.asUint64()));
        default:
            return Json::Value(id.asString());
        }
    } catch (const JsonRpcIdConversionError &error) {
        throw JsonRpcException(-32600, error.getFullText(), __FILE__, function, __LINE__);
    }
}

} // namespace

std::string JsonRpcGenerator::generate(const JsonRpcMessage &message)
{
    Json::Value root;
    buildJsonRpc(message, root);
    Json::FastWriter writer;
    return writer.write(root);
}

void JsonRpcGenerator::buildJsonRpc(const JsonRpcMessage &message, Json::Value &root)
{
    switch (message.getType()) {
    case JSONRPC_REQUEST:
        buildRequest(message, root);
        break;
    case JSONRPC_NOTIFICATION:
        buildNotification(message, root);
        break;
    case JSONRPC_RESPONSE_RESULT:
    case JSONRPC_RESPONSE_ERROR:
        buildResponse(message, root);
        break;
    default:
        throw JsonRpcException(-32700, "Invalid Message Type has set", __FILE__,
                               "unifiedprotocol::JsonRpcGenerator::buildJsonRpc", __LINE__);
    }
}

void JsonRpcGenerator::buildRequest(const JsonRpcMessage &message, Json::Value &root)
{
    static const char *const function = "unifiedprotocol::JsonRpcGenerator::buildRequest";
    root["jsonrpc"] = "2.0";
    if (message.getMethod().empty())
        throw JsonRpcException(-32600, "method is not set", __FILE__, function, __LINE__);
    root["method"] = message.getMethod();
    const JsonRpcID id = message.getId();
    if (id.isNull())
        throw JsonRpcException(-32600, "Invalid id", __FILE__, function, __LINE__);
    root["id"] = idToJson(id, function);
    if (!message.getParams().isNull())
        root["params"] = message.getParams();
}

void JsonRpcGenerator::buildNotification(const JsonRpcMessage &message, Json::Value &root)
{
    root["jsonrpc"] = "2.0";
    if (message.getMethod().empty())
        throw JsonRpcException(-32604, __FILE__, "unifiedprotocol::JsonRpcGenerator::buildNotification",
                               __LINE__);
    root["method"] = message.getMethod();
    if (!message.getParams().isNull())
        root["params"] = message.getParams();
}

void JsonRpcGenerator::buildResponse(const JsonRpcMessage &message, Json::Value &root)
{
    static const char *const function = "unifiedprotocol::JsonRpcGenerator::buildResponse";
    root["jsonrpc"] = "2.0";
    const JsonRpcID id = message.getId();
    if (id.isNull())
        throw JsonRpcException(-32605, "id must be number or string", __FILE__, function, __LINE__);
    root["id"] = idToJson(id, function);
    const Json::Value result = message.getResult();
    const Json::Value error = message.getError();
    if (!result.isNull() && !error.isNull())
        throw JsonRpcException(-32605, "result and error set at same time", __FILE__, function, __LINE__);
    if (!result.isNull())
        root["result"] = result;
    if (!error.isNull())
        root["error"] = error;
}

} // namespace unifiedprotocol
