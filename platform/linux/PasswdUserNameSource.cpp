/*
 * Looks up the password entry of the process's real user id on each call and takes one name from
 * it; nothing is cached, and a failed lookup gives empty names.
 */
#include "platform/linux/PasswdUserNameSource.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

struct Account
{
    QString comment;
    QString name;
};

Account lookUpAccount()
{
    // Entries may outgrow the suggested buffer; grow it, but not without bound.
    constexpr size_t kLargestBuffer = size_t(1) << 20;
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() returns -1 when the system states no limit; 1024 is then the starting size.
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 1024);
    passwd entry{};
    passwd *found = nullptr;
    int result;
    while ((result = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < kLargestBuffer)
        buffer.resize(buffer.size() * 2);
    // A user without an entry is reported as result 0 with a null pointer, so both need checking.
    if (result != 0 || !found)
        return Account();
    // The strings point into buffer, which ends with this function, so they are converted to
    // QString here.
    return Account{QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : ""),
                   QString::fromLocal8Bit(found->pw_name ? found->pw_name : "")};
}

} // namespace

QString PasswdUserNameSource::displayName() const
{
    return lookUpAccount().comment.section(',', 0, 0);
}

QString PasswdUserNameSource::logonName() const
{
    return lookUpAccount().name;
}

const UserNameSource &systemUserNameSource()
{
    static const PasswdUserNameSource source;
    return source;
}

} // namespace platform
