#pragma once

#include "ModuleType.h"

#include <exception>
#include <string>

namespace unifiedprotocol {

// Base of the library's exceptions. Carries the source location of the failure; the library logs
// getFullText() where it catches one and passes getMessage() on when it turns one into another.
class Exception : public std::exception
{
public:
    Exception(const std::string &message, const char *file, const char *function, int line);
    ~Exception() override = default;

    const char *what() const noexcept override { return mMessage.c_str(); }
    virtual const std::string &getMessage() const { return mMessage; }
    // The message ending in ".", then " [file::function:line]" when the location is known.
    virtual const std::string &getFullText() const { return mFullText; }

    const char *getFile() const { return mFile; }
    const char *getFunction() const { return mFunction; }
    int getLine() const { return mLine; }

private:
    std::string mMessage;
    std::string mFullText;
    const char *mFile;
    const char *mFunction;
    int mLine;
};

// A JSON-RPC error: its message is "code<code> : <text>[ :: <detail>]".
class JsonRpcException : public Exception
{
public:
    JsonRpcException(int code, const char *file, const char *function, int line);
    JsonRpcException(int code, const std::string &detail, const char *file, const char *function, int line);

    int getCode() const { return mCode; }
    // The code's table text alone.
    const std::string &getErrorText() const { return mErrorText; }

private:
    int mCode;
    std::string mErrorText;
};

// A failure of one module.
class ModuleError : public Exception
{
public:
    ModuleError(ModuleType moduleType, const std::string &message, const char *file, const char *function,
                int line)
        : Exception(message, file, function, line), mModuleType(moduleType)
    {
    }
    ModuleType getModuleType() const { return mModuleType; }

private:
    ModuleType mModuleType;
};

// A JSON-RPC failure inside a module, carrying the replaced JsonRpcException's message.
class JsonError : public ModuleError
{
public:
    using ModuleError::ModuleError;
};

class InvalidOperationError : public ModuleError
{
public:
    InvalidOperationError(ModuleType moduleType, const std::string &operation, const char *file,
                          const char *function, int line);
    InvalidOperationError(ModuleType moduleType, const std::string &operation, const std::string &detail,
                          const char *file, const char *function, int line);
    const std::string &getOperation() const { return mOperation; }

private:
    std::string mOperation;
};

class InvalidParameterError : public ModuleError
{
public:
    InvalidParameterError(ModuleType moduleType, const std::string &parameter, const std::string &value,
                          const char *file, const char *function, int line);
    InvalidParameterError(ModuleType moduleType, const std::string &parameter, const std::string &value,
                          const std::string &detail, const char *file, const char *function, int line);
    const std::string &getParameter() const { return mParameter; }
    const std::string &getValue() const { return mValue; }

private:
    std::string mParameter;
    std::string mValue;
};

class ParameterNotConfiguredError : public ModuleError
{
public:
    ParameterNotConfiguredError(ModuleType moduleType, const std::string &parameter, const char *file,
                                const char *function, int line);
    ParameterNotConfiguredError(ModuleType moduleType, const std::string &parameter,
                                const std::string &detail, const char *file, const char *function, int line);
    const std::string &getParameter() const { return mParameter; }

private:
    std::string mParameter;
};

class ListenerNotConfiguredError : public ModuleError
{
public:
    ListenerNotConfiguredError(ModuleType moduleType, const char *file, const char *function, int line);
};

class DependentModuleNotConfiguredError : public ModuleError
{
public:
    DependentModuleNotConfiguredError(ModuleType moduleType, ModuleType dependentModule, const char *file,
                                      const char *function, int line);
    ModuleType getDependentModule() const { return mDependentModule; }

private:
    ModuleType mDependentModule;
};

class PointerAttachedtoSourceError : public ModuleError
{
public:
    PointerAttachedtoSourceError(ModuleType moduleType, const std::string &sharedSourceID,
                                 const std::string &pointerID, const char *file, const char *function,
                                 int line);
    const std::string &getPointerID() const { return mPointerID; }
    const std::string &getSharedSourceID() const { return mSharedSourceID; }

private:
    std::string mPointerID;
    std::string mSharedSourceID;
};

} // namespace unifiedprotocol
