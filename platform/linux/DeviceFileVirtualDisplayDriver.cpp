#include "DeviceFileVirtualDisplayDriver.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {
namespace {

struct ControlRequest
{
    std::uint64_t input;
    std::uint32_t inputSize;
    std::uint64_t output;
    std::uint32_t outputSize;
};

} // namespace

DeviceFileVirtualDisplayDriver::~DeviceFileVirtualDisplayDriver()
{
    if (mvFd >= 0)
        ::close(mvFd);
}

int DeviceFileVirtualDisplayDriver::open(const QString &path)
{
    if (mvFd >= 0)
        return EBUSY;
    // Non-blocking, so that whatever sits at the path (a pipe, a terminal) cannot hold the caller.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    mvFd = fd;
    return 0;
}

int DeviceFileVirtualDisplayDriver::control(unsigned long code, const void *input, std::size_t inputSize,
                                            void *output, std::size_t outputSize)
{
    if (mvFd < 0)
        return EBADF;
    ControlRequest request{reinterpret_cast<std::uintptr_t>(input), std::uint32_t(inputSize),
                           reinterpret_cast<std::uintptr_t>(output), std::uint32_t(outputSize)};
    return ::ioctl(mvFd, code, &request) < 0 ? errno : 0;
}

std::unique_ptr<VirtualDisplayDriver> createVirtualDisplayDriver()
{
    return std::make_unique<DeviceFileVirtualDisplayDriver>();
}

} // namespace platform
