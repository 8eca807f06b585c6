#pragma once

#include "platform/VirtualDisplayDriver.h"

namespace platform {

// Opens the control device as a file and passes requests with ioctl; the request's argument
// carries both buffers (see ControlRequest in the source).
class DeviceFileVirtualDisplayDriver : public VirtualDisplayDriver
{
public:
    DeviceFileVirtualDisplayDriver() = default;
    ~DeviceFileVirtualDisplayDriver() override;
    DeviceFileVirtualDisplayDriver(const DeviceFileVirtualDisplayDriver &) = delete;
    DeviceFileVirtualDisplayDriver &operator=(const DeviceFileVirtualDisplayDriver &) = delete;

    int open(const QString &path) override;
    bool isOpen() const override { return mvFd >= 0; }
    int control(unsigned long code, const void *input, std::size_t inputSize, void *output,
                std::size_t outputSize) override;

private:
    int mvFd = -1;
};

} // namespace platform
