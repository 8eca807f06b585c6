#pragma once

#include "platform/UserNameSource.h"

namespace platform {

// A user with whatever names a test gives it (empty: the account has none).
class FakeUserNameSource : public UserNameSource
{
public:
    FakeUserNameSource(const QString &displayName, const QString &logonName)
        : mvDisplayName(displayName), mvLogonName(logonName)
    {
    }

    QString displayName() const override { return mvDisplayName; }
    QString logonName() const override { return mvLogonName; }

private:
    QString mvDisplayName;
    QString mvLogonName;
};

} // namespace platform
