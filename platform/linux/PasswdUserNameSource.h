#pragma once

#include "platform/UserNameSource.h"

namespace platform {

// Names of the calling process's user from the password database: the first comma-separated field
// of the account's comment as display name, the account name as logon name.
class PasswdUserNameSource : public UserNameSource
{
public:
    QString displayName() const override;
    QString logonName() const override;
};

} // namespace platform
