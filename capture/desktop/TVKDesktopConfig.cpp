/*
 * Gives the display configuration snapshot its value behaviour: field-by-field equality and a
 * lookup of the captured path through an index. That index is derived from capturedId and the path
 * list, so mpMarkCapturedPath has to run again after either of them changes.
 */
#include "TVKDesktopConfig.h"

// Rounding goes through text: 1920x1080 is 1.777..., printed as "1.78" and read back as 1.78.
// 1366x768 gives 1.78 too, so the two count as the same aspect. A height of 0 gives 0.0 instead of
// a division by zero.
TVKDesktopResolution::TVKDesktopResolution(int aWidth, int aHeight)
    : width(aWidth), height(aHeight),
      aspectRatio(aHeight ? QString::number(double(aWidth) / aHeight, 'g', 3).toDouble() : 0.0)
{
}

bool TVKDesktopResolution::operator==(const TVKDesktopResolution &other) const
{
    return width == other.width && height == other.height && aspectRatio == other.aspectRatio;
}

bool TVKDesktopPath::operator==(const TVKDesktopPath &other) const
{
    return id == other.id && deviceName == other.deviceName && geometry == other.geometry &&
           bitsPerPixel == other.bitsPerPixel && primary == other.primary && active == other.active &&
           virtualScreen == other.virtualScreen && adapterDevicePath == other.adapterDevicePath &&
           deviceString == other.deviceString && monitorDevicePath == other.monitorDevicePath &&
           monitorFriendlyName == other.monitorFriendlyName && rotation == other.rotation &&
           outputTechnology == other.outputTechnology && refreshRate == other.refreshRate &&
           progressive == other.progressive && position == other.position && resolutions == other.resolutions;
}

const TVKDesktopPath *TVKDesktopConfig::capturedPath() const
{
    if (mvCapturedPathIndex < 0 || mvCapturedPathIndex >= paths.size())
        return nullptr;
    return &paths.at(mvCapturedPathIndex);
}

void TVKDesktopConfig::mpMarkCapturedPath()
{
    // Reset first, so that no old index survives when capturedId is no longer in the list.
    mvCapturedPathIndex = -1;
    for (int i = 0; i < paths.size(); ++i) {
        if (paths.at(i).id == capturedId)
            mvCapturedPathIndex = i;
    }
}

bool TVKDesktopConfig::operator==(const TVKDesktopConfig &other) const
{
    return capturedId == other.capturedId && extendedDesktopSupported == other.extendedDesktopSupported &&
           totalDesktopCount == other.totalDesktopCount && physicalScreenCount == other.physicalScreenCount &&
           virtualScreenCount == other.virtualScreenCount && inTransition == other.inTransition &&
           validConfig == other.validConfig && mode == other.mode && paths == other.paths;
}
