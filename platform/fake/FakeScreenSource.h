#pragma once

#include "platform/ScreenSource.h"

#include <QImage>

#include <cstring>

namespace platform {

// A screen made of a picture (Format_RGB32); a null picture makes every grab fail.
class FakeScreenSource : public ScreenSource
{
public:
    explicit FakeScreenSource(QImage screen = QImage()) : mvScreen(std::move(screen)) {}

    bool grab(const QRect &rect, uchar *destination, int bytesPerLine) override
    {
        ++mvGrabs;
        if (mvScreen.isNull())
            return false;
        const QRect area = rect & mvScreen.rect();
        blackenOutside(rect, area, destination, bytesPerLine);
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memcpy(destination + static_cast<qptrdiff>(y - rect.top()) * bytesPerLine +
                            (area.left() - rect.left()) * 4,
                        mvScreen.constScanLine(y) + area.left() * 4, static_cast<size_t>(area.width()) * 4);
        return true;
    }
    QString method() const override { return QStringLiteral("picture"); }

    int grabs() const { return mvGrabs; }

private:
    QImage mvScreen;
    int mvGrabs = 0;
};

} // namespace platform
