#pragma once

namespace unifiedprotocol {

// Names a module; also the first argument of every module error.
enum class ModuleType
{
    Protocol = 0,
    Base = 1,
    Authentication = 2,
    Compositor = 3,
    Resource = 4,
    Pointer = 5,
    Extension = 6
};

enum class RoleType
{
    Client = 0,
    Server = 1
};

} // namespace unifiedprotocol
