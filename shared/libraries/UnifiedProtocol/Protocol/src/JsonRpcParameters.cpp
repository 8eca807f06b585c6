#include "JsonRpcParameters.h"

namespace unifiedprotocol {

namespace {

template <typename T, typename Test, typename Read>
void readParameter(const Json::Value &object, const std::string &key, T &output, std::string &errorText,
                   const char *typeName, Test isType, Read read)
{
    if (!object.isMember(key))
        return;
    const Json::Value &member = object[key];
    if (isType(member))
        output = read(member);
    else
        errorText += " :" + key + "-required type is " + typeName;
}

} // namespace

void getStringParameter(const Json::Value &object, const std::string &key, std::string &output,
                        std::string &errorText)
{
    readParameter(
        object, key, output, errorText, "string", [](const Json::Value &v) { return v.isString(); },
        [](const Json::Value &v) { return v.asString(); });
}

void getUintParameter(const Json::Value &object, const std::string &key, unsigned int &output,
                      std::string &errorText)
{
    readParameter(
        object, key, output, errorText, "uint", [](const Json::Value &v) { return v.isUInt(); },
        [](const Json::Value &v) { return v.asUInt(); });
}

void getIntParameter(const Json::Value &object, const std::string &key, int &output, std::string &errorText)
{
    readParameter(
        object, key, output, errorText, "int", [](const Json::Value &v) { return v.isInt(); },
        [](const Json::Value &v) { return v.asInt(); });
}

void getBoolParameter(const Json::Value &object, const std::string &key, bool &output, std::string &errorText)
{
    readParameter(
        object, key, output, errorText, "bool", [](const Json::Value &v) { return v.isBool(); },
        [](const Json::Value &v) { return v.asBool(); });
}

} // namespace unifiedprotocol
