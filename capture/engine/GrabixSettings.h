#pragma once

#include <cstdint>

// Machine settings the engine changes while it captures, their backups ("9" means none), and the
// engine's own settings. All process-wide; see GrabixPlatform for the store.

bool IsVistaOrLater();
bool ReadGrabixSettings(std::uint32_t *disableAcceleration, std::uint32_t *disableComposition,
                        std::uint32_t *enablePrediction);

std::uint32_t GetAccelerationLevel();
bool SetAccelerationLevel(std::uint32_t level, bool resetDisplay, bool force);
bool BackupAccelerationLevel();
bool RestoreAccelerationLevel();

bool SetDirectDrawEmulationOnly(std::uint32_t value);

std::uint32_t GetDwmComposition();
bool SetDwmComposition(bool enable);
bool SetDwmCompositionForced(bool enable);
bool BackupDwmComposition();
bool RestoreDwmComposition();

bool GetUacSettings(std::uint32_t *consent, std::uint32_t *secureDesktop);
bool SetUacSettings(std::uint32_t consent, std::uint32_t secureDesktop);
bool BackupUacSettings();
bool RestoreUacSettings();

// The backups taken at start and the common restore.
class GrabixSystemSettings
{
public:
    static bool mpBackup();
    static bool mpRestore();
};

bool RestoreGrabixSystemSettings();

// Registry key and value names.
extern const char *const kGrabixKey;
extern const char *const kVantuKey;
extern const char *const kDirectDrawKey;
extern const char *const kPolicyKey;
extern const char *const kDisplayDeviceKey;
