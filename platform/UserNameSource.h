#pragma once

#include <QString>

namespace platform {

// The logged-on user's names as the account database holds them.
class UserNameSource
{
public:
    virtual ~UserNameSource() = default;

    // The user's full name, or empty when the account has none.
    virtual QString displayName() const = 0;
    // The account name, or empty when the account cannot be found.
    virtual QString logonName() const = 0;
};

// The source of the running system; lives until the process ends.
const UserNameSource &systemUserNameSource();

} // namespace platform
