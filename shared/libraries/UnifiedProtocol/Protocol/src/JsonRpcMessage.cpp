#include "JsonRpcMessage.h"

#include "JsonRpcGenerator.h"
#include "JsonRpcParser.h"

namespace unifiedprotocol {

JsonRpcMessage::JsonRpcMessage(const std::string &text)
{
    JsonRpcParser().stringToJson(text, *this);
}

std::string JsonRpcMessage::toString() const
{
    return JsonRpcGenerator().generate(*this);
}

} // namespace unifiedprotocol
