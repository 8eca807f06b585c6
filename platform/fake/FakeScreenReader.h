#pragma once

#include "platform/ScreenReader.h"

#include <mutex>

#include <cstring>
#include <map>
#include <memory>

namespace platform {

// A desktop held as a QImage (Format_RGB32) that tests paint on while the engine reads it.
struct FakeDesktop
{
    std::mutex lock;
    QImage image;
    std::map<quint64, QRect> windows; // top-level windows; later ids lie on top
    QPoint pointer;
    PointerImage pointerPicture;
    bool pointerShown = false;
    int failingReads = 0; // the next reads that fail
    int reads = 0;
    int probeReads = 0;
    // Whether readers say that an area still looks as their last read of it found it (a display
    // server that reports changes); off, they never can tell.
    bool tellsUnchanged = false;
    // Readers that tell miss every change: they say "unchanged" even where the pixels differ from
    // their last read (a compositor that draws past the server's change reports).
    bool missesChanges = false;
};

class FakeScreenReader : public ScreenReader
{
public:
    explicit FakeScreenReader(std::shared_ptr<FakeDesktop> desktop) : mvDesktop(std::move(desktop)) {}

    bool readArea(const QRect &area, uchar *destination, int bytesPerLine) override
    {
        std::lock_guard<std::mutex> locker(mvDesktop->lock);
        ++mvDesktop->reads;
        if (area.width() == 1 && area.height() == 1)
            ++mvDesktop->probeReads;
        mvLastArea = QRect();
        if (mvDesktop->failingReads > 0) {
            --mvDesktop->failingReads;
            return false;
        }
        const QRect part = area & mvDesktop->image.rect();
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::memcpy(destination + (y - area.top()) * bytesPerLine + (part.left() - area.left()) * 4,
                        mvDesktop->image.constScanLine(y) + part.left() * 4, std::size_t(part.width()) * 4);
        if (mvDesktop->tellsUnchanged) {
            mvLastArea = area;
            mvLastRead = mvDesktop->image.copy(area);
        }
        return true;
    }
    bool areaUnchanged(const QRect &area) override
    {
        std::lock_guard<std::mutex> locker(mvDesktop->lock);
        return mvDesktop->tellsUnchanged && !mvLastArea.isNull() && area == mvLastArea &&
               (mvDesktop->missesChanges || mvDesktop->image.copy(area) == mvLastRead);
    }
    bool readWindow(quint64 window, uchar *destination, int bytesPerLine) override
    {
        QRect rect;
        return windowRect(window, &rect) && readArea(rect, destination, bytesPerLine);
    }
    bool windowRect(quint64 window, QRect *rect) override
    {
        std::lock_guard<std::mutex> locker(mvDesktop->lock);
        auto it = mvDesktop->windows.find(window);
        if (it == mvDesktop->windows.end())
            return false;
        *rect = it->second;
        return true;
    }
    quint64 windowAt(const QPoint &point) override
    {
        std::lock_guard<std::mutex> locker(mvDesktop->lock);
        quint64 found = desktopWindow();
        for (const auto &entry : mvDesktop->windows) {
            if (entry.second.contains(point))
                found = entry.first;
        }
        return found;
    }
    quint64 desktopWindow() override { return 1; }
    bool pointerPosition(QPoint *position) override
    {
        std::lock_guard<std::mutex> locker(mvDesktop->lock);
        *position = mvDesktop->pointer;
        return true;
    }
    bool pointerImage(PointerImage *pointer) override
    {
        std::lock_guard<std::mutex> locker(mvDesktop->lock);
        *pointer = mvDesktop->pointerPicture;
        return mvDesktop->pointerShown;
    }

private:
    std::shared_ptr<FakeDesktop> mvDesktop;
    QRect mvLastArea;
    QImage mvLastRead;
};

} // namespace platform
