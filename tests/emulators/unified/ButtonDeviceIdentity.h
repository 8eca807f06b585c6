#pragma once

#include "ButtonDeviceCrypto.h"
#include "ButtonIdentity.h"

// The emulated Button's device answers computed from a test PKI identity, exactly as
// FakeButtonProvider computes them for the test Base Unit.
class ButtonDeviceIdentity : public buttonemu::ButtonDeviceCrypto
{
public:
    explicit ButtonDeviceIdentity(const ButtonIdentity &identity) : mIdentity(identity) {}

    std::string certificatePem() override { return mIdentity.certificatePem; }
    std::string signature(const std::string &data) override;
    std::string pairingCode(const std::string &data) override;
    std::string sessionVerificationKey(const std::string &challenges) override;

private:
    ButtonIdentity mIdentity;
};
