#pragma once

#include "JsonRpcID.h"

#include <json/value.h>

#include <string>

namespace unifiedprotocol {

enum JsonRpcMessageType
{
    JSONRPC_NONE = 0, // made but not yet given a kind; the generator refuses it
    JSONRPC_REQUEST = 1,
    JSONRPC_NOTIFICATION = 2,
    JSONRPC_RESPONSE_RESULT = 3,
    JSONRPC_RESPONSE_ERROR = 4,
};

// One JSON-RPC 2.0 message, a plain value.
class JsonRpcMessage
{
public:
    JsonRpcMessage() = default;
    // Reads a packet text; throws the parser's JsonRpcException when it is no valid message.
    explicit JsonRpcMessage(const std::string &text);

    int getType() const { return mType; }
    void setType(int type) { mType = type; }
    std::string getMethod() const { return mMethod; }
    void setMethod(const std::string &method) { mMethod = method; }
    JsonRpcID getId() const { return mId; }
    void setId(const JsonRpcID &id) { mId = id; }
    Json::Value getResult() const { return mResult; }
    void setResult(const Json::Value &result) { mResult = result; }
    Json::Value getParams() const { return mParams; }
    void setParams(const Json::Value &params) { mParams = params; }
    Json::Value getError() const { return mError; }
    void setError(const Json::Value &error) { mError = error; }

    // The wire text, one line ending in "\n"; throws JsonRpcException when the message is incomplete.
    std::string toString() const;

private:
    int mType = JSONRPC_NONE;
    std::string mMethod;
    JsonRpcID mId;
    Json::Value mResult;
    Json::Value mParams;
    Json::Value mError;
};

} // namespace unifiedprotocol
