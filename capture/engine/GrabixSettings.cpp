#include "GrabixSettings.h"

#include "GrabixPlatform.h"

const char *const kGrabixKey = "HKCU/Software/VANTU/Grabix";
const char *const kVantuKey = "HKCU/Software/VANTU";
const char *const kDirectDrawKey = "HKLM/SOFTWARE/Microsoft/DirectDraw";
const char *const kPolicyKey = "HKLM/SOFTWARE/Microsoft/Windows/CurrentVersion/Policies/System";
// Stands for the primary display device's driver key; acceleration levels are only recorded here.
const char *const kDisplayDeviceKey = "HKLM/System/DisplayDevice";

namespace {

platform::RegistryStore *store()
{
    return GrabixGetPlatform().registry();
}

bool readValue(const char *key, const char *name, std::uint32_t *value)
{
    platform::RegistryStore *s = store();
    quint32 v = 0;
    if (!s || !s->read(key, name, &v))
        return false;
    *value = v;
    return true;
}

bool writeValue(const char *key, const char *name, std::uint32_t value)
{
    platform::RegistryStore *s = store();
    return s && s->write(key, name, value);
}

std::uint32_t readOr(const char *key, const char *name, std::uint32_t fallback)
{
    std::uint32_t value = fallback;
    return readValue(key, name, &value) ? value : fallback;
}

} // namespace

bool IsVistaOrLater()
{
    return true;
}

bool ReadGrabixSettings(std::uint32_t *disableAcceleration, std::uint32_t *disableComposition,
                        std::uint32_t *enablePrediction)
{
    // From Vista on acceleration is always allowed to change.
    *disableAcceleration = 1;
    *disableComposition = readOr(kGrabixKey, "DisableDesktopComposition", 1);
    *enablePrediction = readOr(kGrabixKey, "EnableCaptureAlgoritm", 0);
    return true;
}

std::uint32_t GetAccelerationLevel()
{
    platform::RegistryStore *s = store();
    if (!s || !s->hasKey(kDisplayDeviceKey))
        return 9;
    return readOr(kDisplayDeviceKey, "Acceleration.Level", 0);
}

bool SetAccelerationLevel(std::uint32_t, bool, bool)
{
    // Display acceleration levels mean nothing from Vista on.
    return true;
}

bool BackupAccelerationLevel()
{
    std::uint32_t backup = 9;
    if (readValue(kVantuKey, "Acceleration.Level.Backup", &backup) && backup < 9)
        return true;
    std::uint32_t level = GetAccelerationLevel();
    if (level > 8) {
        SetAccelerationLevel(0, false, false);
        level = GetAccelerationLevel();
    }
    if (level > 8)
        return false;
    return writeValue(kVantuKey, "Acceleration.Level.Backup", level);
}

bool RestoreAccelerationLevel()
{
    std::uint32_t backup = 9;
    if (!readValue(kVantuKey, "Acceleration.Level.Backup", &backup) || backup >= 9)
        return false;
    SetAccelerationLevel(backup, false, true);
    return writeValue(kVantuKey, "Acceleration.Level.Backup", 9);
}

bool SetDirectDrawEmulationOnly(std::uint32_t value)
{
    return writeValue(kDirectDrawKey, "EmulationOnly", value);
}

std::uint32_t GetDwmComposition()
{
    auto composition = GrabixGetPlatform().composition();
    return composition ? std::uint32_t(composition->state()) : 9;
}

bool SetDwmComposition(bool enable)
{
    std::uint32_t allowed = 1;
    readValue(kGrabixKey, "DisableDesktopComposition", &allowed);
    if (allowed == 0)
        return true;
    return SetDwmCompositionForced(enable);
}

bool SetDwmCompositionForced(bool enable)
{
    auto composition = GrabixGetPlatform().composition();
    if (!composition)
        return false;
    if (composition->state() == (enable ? 1 : 0))
        return true;
    return composition->setEnabled(enable);
}

bool BackupDwmComposition()
{
    std::uint32_t backup = 9;
    if (readValue(kGrabixKey, "Dwm.Composition.Backup", &backup) && backup < 9)
        return true;
    const std::uint32_t state = GetDwmComposition();
    if (state == 9)
        return false;
    return writeValue(kGrabixKey, "Dwm.Composition.Backup", state);
}

bool RestoreDwmComposition()
{
    std::uint32_t backup = 9;
    if (!readValue(kGrabixKey, "Dwm.Composition.Backup", &backup) || backup > 1)
        return false;
    SetDwmCompositionForced(backup == 1);
    return true;
}

bool GetUacSettings(std::uint32_t *consent, std::uint32_t *secureDesktop)
{
    *consent = readOr(kPolicyKey, "ConsentPromptBehaviorAdmin", 9);
    *secureDesktop = readOr(kPolicyKey, "PromptOnSecureDesktop", 9);
    return true;
}

bool SetUacSettings(std::uint32_t consent, std::uint32_t secureDesktop)
{
    const bool first = writeValue(kPolicyKey, "ConsentPromptBehaviorAdmin", consent);
    const bool second = writeValue(kPolicyKey, "PromptOnSecureDesktop", secureDesktop);
    return first && second;
}

bool BackupUacSettings()
{
    std::uint32_t backup = 9;
    if (readValue(kGrabixKey, "UACLevel.Backup", &backup) && backup < 9)
        return true;
    std::uint32_t consent = 9, secure = 9;
    GetUacSettings(&consent, &secure);
    const bool first = writeValue(kGrabixKey, "UACLevel.Backup", consent);
    const bool second = writeValue(kGrabixKey, "SecureDesktop.Backup", secure);
    return first && second;
}

bool RestoreUacSettings()
{
    std::uint32_t consent = 9, secure = 9;
    if (!readValue(kGrabixKey, "UACLevel.Backup", &consent) ||
        !readValue(kGrabixKey, "SecureDesktop.Backup", &secure))
        return false;
    if (consent > 8)
        return false;
    SetUacSettings(consent, secure);
    const bool first = writeValue(kGrabixKey, "UACLevel.Backup", 9);
    const bool second = writeValue(kGrabixKey, "SecureDesktop.Backup", 9);
    return first && second;
}

bool GrabixSystemSettings::mpBackup()
{
    BackupDwmComposition();
    BackupAccelerationLevel();
    return BackupUacSettings();
}

bool GrabixSystemSettings::mpRestore()
{
    RestoreAccelerationLevel();
    SetDirectDrawEmulationOnly(0);
    return RestoreUacSettings();
}

bool RestoreGrabixSystemSettings()
{
    return GrabixSystemSettings::mpRestore();
}
