#include "Exception.h"

#include "ErrorCodes.h"

namespace unifiedprotocol {

namespace {

std::string buildFullText(const std::string &message, const char *file, const char *function, int line)
{
    std::string text = message;
    if (text.empty() || text.back() != '.')
        text += '.';
    if (file && function && line > 0)
        text += std::string(" [") + file + "::" + function + ":" + std::to_string(line) + "]";
    return text;
}

std::string withDetail(const std::string &message, const std::string &detail)
{
    return detail.empty() ? message : message + ". " + detail;
}

std::string jsonRpcText(int code, const std::string *detail)
{
    std::string text = jsonRpcErrorText(code);
    if (detail)
        text += " :: " + *detail;
    return code != 0 ? "code" + std::to_string(code) + " : " + text : text;
}

std::string invalidOperation(const std::string &operation)
{
    return "Invalid operation: " + operation + " performed";
}

std::string invalidParameter(const std::string &parameter, const std::string &value)
{
    return "Received wrong value for parameter: " + parameter + ", value: " + value;
}

std::string parameterNotConfigured(const std::string &parameter)
{
    return "Mandatory parameter: " + parameter + " is not configured";
}

} // namespace

Exception::Exception(const std::string &message, const char *file, const char *function, int line)
    : mMessage(message), mFullText(buildFullText(message, file, function, line)), mFile(file),
      mFunction(function), mLine(line)
{
}

JsonRpcException::JsonRpcException(int code, const char *file, const char *function, int line)
    : Exception(jsonRpcText(code, nullptr), file, function, line), mCode(code),
      mErrorText(jsonRpcErrorText(code))
{
}

JsonRpcException::JsonRpcException(int code, const std::string &detail, const char *file,
                                   const char *function, int line)
    : Exception(jsonRpcText(code, &detail), file, function, line), mCode(code),
      mErrorText(jsonRpcErrorText(code))
{
}

InvalidOperationError::InvalidOperationError(ModuleType moduleType, const std::string &operation,
                                             const char *file, const char *function, int line)
    : ModuleError(moduleType, invalidOperation(operation), file, function, line), mOperation(operation)
{
}

InvalidOperationError::InvalidOperationError(ModuleType moduleType, const std::string &operation,
                                             const std::string &detail, const char *file,
                                             const char *function, int line)
    : ModuleError(moduleType, withDetail(invalidOperation(operation), detail), file, function, line),
      mOperation(operation)
{
}

InvalidParameterError::InvalidParameterError(ModuleType moduleType, const std::string &parameter,
                                             const std::string &value, const char *file, const char *function,
                                             int line)
    : ModuleError(moduleType, invalidParameter(parameter, value), file, function, line),
      mParameter(parameter), mValue(value)
{
}

InvalidParameterError::InvalidParameterError(ModuleType moduleType, const std::string &parameter,
                                             const std::string &value, const std::string &detail,
                                             const char *file, const char *function, int line)
    : ModuleError(moduleType, withDetail(invalidParameter(parameter, value), detail), file, function, line),
      mParameter(parameter), mValue(value)
{
}

ParameterNotConfiguredError::ParameterNotConfiguredError(ModuleType moduleType, const std::string &parameter,
                                                         const char *file, const char *function, int line)
    : ModuleError(moduleType, parameterNotConfigured(parameter), file, function, line), mParameter(parameter)
{
}

ParameterNotConfiguredError::ParameterNotConfiguredError(ModuleType moduleType, const std::string &parameter,
                                                         const std::string &detail, const char *file,
                                                         const char *function, int line)
    : ModuleError(moduleType, withDetail(parameterNotConfigured(parameter), detail), file, function, line),
      mParameter(parameter)
{
}

ListenerNotConfiguredError::ListenerNotConfiguredError(ModuleType moduleType, const char *file,
                                                       const char *function, int line)
    : ModuleError(moduleType, "Listener is not configured for the module", file, function, line)
{
}

DependentModuleNotConfiguredError::DependentModuleNotConfiguredError(ModuleType moduleType,
                                                                     ModuleType dependentModule,
                                                                     const char *file, const char *function,
                                                                     int line)
    : ModuleError(moduleType, "Dependent module is not configured", file, function, line),
      mDependentModule(dependentModule)
{
}

PointerAttachedtoSourceError::PointerAttachedtoSourceError(ModuleType moduleType,
                                                           const std::string &sharedSourceID,
                                                           const std::string &pointerID, const char *file,
                                                           const char *function, int line)
    : ModuleError(moduleType, "Pointer: " + pointerID + " is attached to sharedSource: " + sharedSourceID,
                  file, function, line),
      mPointerID(pointerID), mSharedSourceID(sharedSourceID)
{
}

} // namespace unifiedprotocol
