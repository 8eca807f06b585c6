#pragma once

#include <QString>

#include <cstddef>
#include <memory>

namespace platform {

// The control device of a virtual display driver. Calls answer 0 on success, else an errno value.
class VirtualDisplayDriver
{
public:
    virtual ~VirtualDisplayDriver() = default;

    virtual int open(const QString &path) = 0;
    virtual bool isOpen() const = 0;
    // One control request: the driver reads `input` and fills (or, for some requests, reads) `output`.
    virtual int control(unsigned long code, const void *input, std::size_t inputSize, void *output,
                        std::size_t outputSize) = 0;
};

// The driver reached through its device file.
std::unique_ptr<VirtualDisplayDriver> createVirtualDisplayDriver();

} // namespace platform
