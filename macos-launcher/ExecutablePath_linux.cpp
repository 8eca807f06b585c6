#include "ExecutablePath.h"

#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

std::string ownExecutable()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::string();
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string withoutLastComponent(const std::string &path)
{
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

// argv[0] names the launcher as it was started; without a '/' it was found through PATH, and only the
// kernel knows where.
std::string getExecutablePath(int argc, char **argv)
{
    if (argc > 0 && argv[0] != nullptr && std::strchr(argv[0], '/') != nullptr) {
        return withoutLastComponent(argv[0]);
    }
    return withoutLastComponent(ownExecutable());
}
