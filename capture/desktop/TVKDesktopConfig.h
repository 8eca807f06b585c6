#pragma once

#include <QList>
#include <QMetaType>
#include <QRect>
#include <QString>

// Which desktop the captured path serves.
enum TVKExtendedDesktopMode
{
    TVKMainDesktop = 0,
    TVKExtendedDesktop = 1
};
Q_DECLARE_METATYPE(TVKExtendedDesktopMode)

// One display mode a path offers.
struct TVKDesktopResolution
{
    TVKDesktopResolution() = default;
    // The aspect ratio is width / height to three significant digits.
    TVKDesktopResolution(int aWidth, int aHeight);

    int width = 0;
    int height = 0;
    double aspectRatio = 0.0;

    bool operator==(const TVKDesktopResolution &other) const;
    bool operator!=(const TVKDesktopResolution &other) const { return !(*this == other); }
};

// One active display path.
struct TVKDesktopPath
{
    int id = 0;
    QString deviceName;
    QRect geometry;
    int bitsPerPixel = 0;
    bool primary = false;
    bool active = false;
    bool virtualScreen = false;
    QString adapterDevicePath;
    QString deviceString;
    QString monitorDevicePath;
    QString monitorFriendlyName;
    int rotation = 0;
    QString outputTechnology;
    int refreshRate = 0;
    bool progressive = false;
    // "Center", "Left", "Right", "Top" or "Bottom" relative to the other paths.
    QString position;
    // Largest first.
    QList<TVKDesktopResolution> resolutions;

    bool operator==(const TVKDesktopPath &other) const;
    bool operator!=(const TVKDesktopPath &other) const { return !(*this == other); }
};

// A snapshot of the local display configuration. Copies share the path list.
class TVKDesktopConfig
{
public:
    int capturedId = 0;
    bool extendedDesktopSupported = false;
    int totalDesktopCount = 0;
    int physicalScreenCount = 0;
    int virtualScreenCount = 0;
    bool inTransition = false;
    bool validConfig = false;
    TVKExtendedDesktopMode mode = TVKMainDesktop;
    QList<TVKDesktopPath> paths;

    // The captured path, or null when none is marked. It stays valid while this snapshot's path list
    // is neither changed nor replaced.
    const TVKDesktopPath *capturedPath() const;
    // Marks the last path whose id is capturedId as the captured one (none when no path has it).
    void mpMarkCapturedPath();

    // Compares every field but which path is marked captured.
    bool operator==(const TVKDesktopConfig &other) const;
    bool operator!=(const TVKDesktopConfig &other) const { return !(*this == other); }

private:
    // An index rather than a pointer, so that a copy's marker never points into another list.
    int mvCapturedPathIndex = -1;
};
Q_DECLARE_METATYPE(TVKDesktopConfig)
