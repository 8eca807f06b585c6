#pragma once

#include <QString>

// How the Button's volume names itself: its USB vendor and product, and the client program it carries.
namespace ButtonVolumeIdentity {

inline const QString kVendorName = QStringLiteral("Kavro");
inline const QString kProductName = QStringLiteral("Lumicaster");
inline const QString kVendorId = QStringLiteral("0600");
inline const QString kFirstProductId = QStringLiteral("0070");
inline const QString kSecondProductId = QStringLiteral("009f");
inline const QString kProgramFile = QStringLiteral("Lumicaster_for_Windows.exe");

} // namespace ButtonVolumeIdentity
