#pragma once

// Qt before Xlib, whose macros clash with Qt's names.
#include "platform/DisplayConfiguration.h"

#include <QByteArray>

#include "X11Display.h"

#include <vector>

namespace platform {

// The display layout through RandR: paths are the monitors of XRRGetMonitors (numbered as
// x11Monitors does), each described by its first output and that output's CRTC.
class X11DisplayConfiguration : public DisplayConfiguration
{
public:
    explicit X11DisplayConfiguration(DisplayPtr display);

    int queryPaths(std::vector<DisplayPathInfo> *paths) override;
    int validateExtend() override;
    int extend() override;
    int setResolution(int pathId, const QSize &size) override;
    int saveState(DisplayState *state) override;
    int applyState(const DisplayState &state) override;
    int withdrawExtension() override;
    QSize primaryScreenSize() override;
    QString errorText(int code) override;

private:
    DisplayPtr mvDisplay;
    // Outputs that extend() switched on.
    std::vector<unsigned long> mvExtendedOutputs;
};

// The connector text for an output's "ConnectorType" property value.
QString connectorTechnology(const QByteArray &connectorType);
// The monitor name of an EDID block (descriptor 0xFC); empty when it has none.
QString edidMonitorName(const QByteArray &edid);
// The monitor's identity from an EDID block: manufacturer letters and product code ("ABC1234");
// empty for a block that is too short or lacks the EDID header.
QString edidMonitorId(const QByteArray &edid);

} // namespace platform
