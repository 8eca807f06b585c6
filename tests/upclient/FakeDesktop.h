#pragma once

// The desktop the unified client sees in tests: one primary display of the given size through the
// display configuration seam.

#include "TVKDesktop.h"
#include "platform/fake/FakeDisplayConfiguration.h"

#include <memory>

inline platform::FakeDisplayConfiguration *installDesktop(int width, int height)
{
    auto backend = std::make_unique<platform::FakeDisplayConfiguration>();
    platform::DisplayPathInfo path;
    path.id = 1;
    path.deviceName = QStringLiteral("DISPLAY1");
    path.geometry = QRect(0, 0, width, height);
    path.primary = true;
    path.modes = {QSize(width, height)};
    backend->paths = {path};
    backend->primarySize = QSize(width, height);
    platform::FakeDisplayConfiguration *raw = backend.get();
    TVKDesktop::mpResetDesktopConfig(std::move(backend));
    return raw;
}
