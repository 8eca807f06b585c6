/*
 * Builds an emulated Button on the pipe and routes new clients to it through a factory that refers
 * back to this object.
 */
#include "EmulatedButtonDevice.h"

#include "TVKUSBConnectionClient.h"

void EmulatedButtonDevice::plugIn(const buttonemu::EmulatedButton::Options &options)
{
    button = std::make_unique<buttonemu::EmulatedButton>(pipe, options);
    TVKUSBConnectionClient::mpSetUsbLayerFactory([this](uint8_t, uint8_t, const QString *) {
        layer = new FakeUsbLayer(pipe);
        layer->productId = productId;
        return layer;
    });
}

EmulatedButtonDevice::~EmulatedButtonDevice()
{
    // A device that was not plugged in leaves the factory alone.
    if (button)
        TVKUSBConnectionClient::mpSetUsbLayerFactory({});
}
