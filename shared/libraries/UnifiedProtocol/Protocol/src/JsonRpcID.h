#pragma once

#include "Exception.h"

#include <cstdint>
#include <string>

namespace unifiedprotocol {

enum JsonRpcIdType : uint8_t
{
    JSONRPC_ID_NULL = 0,
    JSONRPC_ID_INT = 1,
    JSONRPC_ID_UINT = 2,
    JSONRPC_ID_INT64 = 3,
    JSONRPC_ID_UINT64 = 4,
    JSONRPC_ID_STRING = 5,
};

// A request id: null, one of four integer kinds, or a string. Ids of different kinds never compare
// equal (int 5 and uint 5 are different keys), and no conversion between kinds is ever made.
class JsonRpcID
{
public:
    JsonRpcID() = default;
    JsonRpcID(int32_t value) : mType(JSONRPC_ID_INT), mIntValue(value) {}
    JsonRpcID(uint32_t value) : mType(JSONRPC_ID_UINT), mUintValue(value) {}
    JsonRpcID(int64_t value) : mType(JSONRPC_ID_INT64), mInt64Value(value) {}
    JsonRpcID(uint64_t value) : mType(JSONRPC_ID_UINT64), mUint64Value(value) {}
    JsonRpcID(const std::string &value) : mType(JSONRPC_ID_STRING), mStringValue(value) {}

    uint8_t getType() const { return mType; }
    bool isNull() const { return mType == JSONRPC_ID_NULL; }

    // The value when the id is of the asked kind; JsonRpcIdConversionError otherwise.
    int32_t asInt() const;
    uint32_t asUint() const;
    int64_t asInt64() const;
    uint64_t asUint64() const;
    std::string asString() const;

    // By kind (null < int < uint < int64 < uint64 < string), then by value.
    bool operator<(const JsonRpcID &other) const;

private:
    uint8_t mType = JSONRPC_ID_NULL;
    int32_t mIntValue = 0;
    uint32_t mUintValue = 0;
    int64_t mInt64Value = 0;
    uint64_t mUint64Value = 0;
    std::string mStringValue;
};

// Name of an id kind as used in conversion error texts.
const char *jsonRpcIdTypeName(uint8_t type);

class JsonRpcIdConversionError : public Exception
{
public:
    JsonRpcIdConversionError(const std::string &ownType, const std::string &askedType, const char *file,
                             const char *function, int line);
    const std::string &getOwnType() const { return mOwnType; }
    const std::string &getAskedType() const { return mAskedType; }

private:
    std::string mOwnType;
    std::string mAskedType;
};

} // namespace unifiedprotocol
