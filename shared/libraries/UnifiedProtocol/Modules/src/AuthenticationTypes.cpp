#include "AuthenticationTypes.h"

namespace unifiedprotocol {

namespace {

const char *const TypeNames[] = {"invalid", "dcap", "dca", "pa", "null"};
const char *const PinNames[] = {"none", "numeric", "alphanumeric"};

} // namespace

std::string authenticationTypeToString(int type)
{
    if (type < 0 || type > AUTHENTICATION_NULL)
        return std::string();
    return TypeNames[type];
}

AuthenticationType stringToAuthenticationType(const std::string &name)
{
    for (int type = AUTHENTICATION_INVALID; type <= AUTHENTICATION_NULL; ++type) {
        if (name == TypeNames[type])
            return static_cast<AuthenticationType>(type);
    }
    return AUTHENTICATION_INVALID;
}

PinType stringToPinType(const std::string &name)
{
    for (int type = PIN_NONE; type <= PIN_ALPHANUMERIC; ++type) {
        if (name == PinNames[type])
            return static_cast<PinType>(type);
    }
    return PIN_NUMERIC;
}

std::string pinTypeToString(int type)
{
    if (type < PIN_NONE || type > PIN_ALPHANUMERIC)
        return PinNames[PIN_NUMERIC];
    return PinNames[type];
}

} // namespace unifiedprotocol
