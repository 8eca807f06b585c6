#pragma once

// The emulated Button plugged in for the Button connection client: the report pipe, the Button on
// it, and the HID layer factory that gives every client built from then on a FakeUsbLayer on the
// pipe. The factory is installed by plugIn and removed by the destructor; one device per process
// at a time. Each direction of the pipe can be paced (pipe.toButton / pipe.toClient setPace).

#include "EmulatedButton.h"
#include "FakeUsbLayer.h"

#include <QString>
#include <memory>

class EmulatedButtonDevice
{
public:
    EmulatedButtonDevice() = default;
    ~EmulatedButtonDevice();
    EmulatedButtonDevice(const EmulatedButtonDevice &) = delete;
    EmulatedButtonDevice &operator=(const EmulatedButtonDevice &) = delete;

    // Starts the Button with the options and installs the factory.
    void plugIn(const buttonemu::EmulatedButton::Options &options);

    buttonemu::ReportPipe pipe;
    std::unique_ptr<buttonemu::EmulatedButton> button;
    FakeUsbLayer *layer = nullptr; // the last layer handed out; its client owns it
    QString productId = QStringLiteral("0x009F");
};
