#include "JsonRpcID.h"

namespace unifiedprotocol {

const char *jsonRpcIdTypeName(uint8_t type)
{
    static const char *const names[] = {"null", "int", "uint", "int64", "uint64", "string"};
    return type < sizeof(names) / sizeof(names[0]) ? names[type] : "unknown";
}

JsonRpcIdConversionError::JsonRpcIdConversionError(const std::string &ownType, const std::string &askedType,
                                                   const char *file, const char *function, int line)
    : Exception("Inavlid json Rpc ID coversion from Id type: " + ownType + " to " + askedType, file, function,
                line),
      mOwnType(ownType), mAskedType(askedType)
{
}

namespace {
[[noreturn]] void refuse(uint8_t own, uint8_t asked, const char *function, int line)
{
    throw JsonRpcIdConversionError(jsonRpcIdTypeName(own), jsonRpcIdTypeName(asked), __FILE__, function,
                                   line);
}
} // namespace

int32_t JsonRpcID::asInt() const
{
    if (mType != JSONRPC_ID_INT)
        refuse(mType, JSONRPC_ID_INT, "unifiedprotocol::JsonRpcID::asInt", __LINE__);
    return mIntValue;
}

uint32_t JsonRpcID::asUint() const
{
    if (mType != JSONRPC_ID_UINT)
        refuse(mType, JSONRPC_ID_UINT, "unifiedprotocol::JsonRpcID::asUint", __LINE__);
    return mUintValue;
}

int64_t JsonRpcID::asInt64() const
{
    if (mType != JSONRPC_ID_INT64)
        refuse(mType, JSONRPC_ID_INT64, "unifiedprotocol::JsonRpcID::asInt64", __LINE__);
    return mInt64Value;
}

uint64_t JsonRpcID::asUint64() const
{
    if (mType != JSONRPC_ID_UINT64)
        refuse(mType, JSONRPC_ID_UINT64, "unifiedprotocol::JsonRpcID::asUint64", __LINE__);
    return mUint64Value;
}

std::string JsonRpcID::asString() const
{
    if (mType != JSONRPC_ID_STRING)
        refuse(mType, JSONRPC_ID_STRING, "unifiedprotocol::JsonRpcID::asString", __LINE__);
    return mStringValue;
}

bool JsonRpcID::operator<(const JsonRpcID &other) const
{
    if (mType != other.mType)
        return mType < other.mType;
    switch (mType) {
    case JSONRPC_ID_INT:
        return mIntValue < other.mIntValue;
    case JSONRPC_ID_UINT:
        return mUintValue < other.mUintValue;
    case JSONRPC_ID_INT64:
        return mInt64Value < other.mInt64Value;
    case JSONRPC_ID_UINT64:
        return mUint64Value < other.mUint64Value;
    case JSONRPC_ID_STRING:
        return mStringValue < other.mStringValue;
    default:
        return false;
    }
}

} // namespace unifiedprotocol
