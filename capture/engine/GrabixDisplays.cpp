#include "GrabixDisplays.h"

#include "GrabixPlatform.h"

namespace {

std::vector<platform::DisplayDevice> devices()
{
    std::vector<platform::DisplayDevice> list;
    EnumDisplayDeviceList(&list);
    return list;
}

bool entry(int index, platform::DisplayDevice *device)
{
    const auto list = devices();
    if (index < 1 || index > int(list.size()))
        return false;
    *device = list[std::size_t(index - 1)];
    return true;
}

} // namespace

bool EnumDisplayDeviceList(std::vector<platform::DisplayDevice> *list)
{
    auto source = GrabixGetPlatform().displays();
    return source && source->list(list);
}

int DisplayDeviceCount()
{
    return int(devices().size());
}

bool IsDisplayAttached(int index)
{
    platform::DisplayDevice device;
    return index == 0 || (entry(index, &device) && device.attached);
}

bool IsCapturableDisplay(int index)
{
    platform::DisplayDevice device;
    return index > 0 && entry(index, &device) && device.attached && !device.mirroring;
}

bool GetDisplayDeviceName(int index, std::string *name)
{
    if (index == 0) {
        for (const auto &device : devices()) {
            if (device.primary) {
                *name = device.name.toStdString();
                return true;
            }
        }
        return false;
    }
    platform::DisplayDevice device;
    if (!entry(index, &device))
        return false;
    *name = device.name.toStdString();
    return true;
}

bool IsPrimaryDisplay(int index)
{
    platform::DisplayDevice device;
    return entry(index, &device) && device.primary;
}

int PrimaryDisplayIndex()
{
    const auto list = devices();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].primary)
            return int(i) + 1;
    }
    return -1;
}

int ActiveSourceCount()
{
    return DisplayDeviceCount();
}

bool GetDisplayGeometry(int index, int *width, int *height, int *bitsPerPixel, int *x, int *y,
                        int *displayNumber)
{
    const auto list = devices();
    if (list.empty())
        return false;
    if (index == 0) {
        index = -1;
        for (std::size_t i = 0; i < list.size() && index < 0; ++i) {
            if (list[i].primary)
                index = int(i) + 1;
        }
    }
    if (index < 1 || index > int(list.size()))
        return false;
    const platform::DisplayDevice &device = list[std::size_t(index - 1)];
    *width = device.geometry.width();
    *height = device.geometry.height();
    *bitsPerPixel = device.bitsPerPixel;
    *x = device.geometry.x();
    *y = device.geometry.y();
    const QChar last = device.name.isEmpty() ? QChar('0') : device.name.back();
    *displayNumber = last.isDigit() ? last.digitValue() : 0;
    return true;
}

void GetDisplaySettingsByIndex(int index, int *width, int *height, int *x, int *y, int *bitsPerPixel)
{
    platform::DisplayDevice device;
    if (!entry(index, &device))
        return;
    *width = device.geometry.width();
    *height = device.geometry.height();
    *x = device.geometry.x();
    *y = device.geometry.y();
    *bitsPerPixel = device.bitsPerPixel;
}

namespace {

int sourceIndex(int screenIndex)
{
    return IsCapturableDisplay(screenIndex) ? screenIndex : 0;
}

bool windowRect(GrabixWindow window, QRect *rect)
{
    auto reader = GrabixGetPlatform().screenReader();
    return reader && reader->windowRect(window, rect);
}

} // namespace

void GetSourceSize(int screenIndex, GrabixWindow window, int *width, int *height)
{
    if (window) {
        QRect rect;
        if (windowRect(window, &rect)) {
            *width = rect.width();
            *height = rect.height();
        }
        return;
    }
    const int index = sourceIndex(screenIndex);
    int bits = 0, x = 0, y = 0, number = 0;
    if (GetDisplayGeometry(index, width, height, &bits, &x, &y, &number))
        return;
    if (index > 0) {
        GetDisplaySettingsByIndex(index, width, height, &x, &y, &bits);
        return;
    }
    auto source = GrabixGetPlatform().displays();
    if (source) {
        const QSize size = source->screenSize();
        *width = size.width();
        *height = size.height();
    }
}

void GetSourceOrigin(int screenIndex, GrabixWindow window, int *x, int *y)
{
    if (window) {
        QRect rect;
        if (windowRect(window, &rect)) {
            *x = rect.x();
            *y = rect.y();
        }
        return;
    }
    const int index = sourceIndex(screenIndex);
    int width = 0, height = 0, bits = 0, number = 0;
    if (GetDisplayGeometry(index, &width, &height, &bits, x, y, &number))
        return;
    if (index > 0) {
        GetDisplaySettingsByIndex(index, &width, &height, x, y, &bits);
        return;
    }
    *x = 0;
    *y = 0;
}

int GetSourceBitCount(int screenIndex)
{
    const int index = sourceIndex(screenIndex);
    int width = 0, height = 0, bits = 32, x = 0, y = 0, number = 0;
    if (GetDisplayGeometry(index, &width, &height, &bits, &x, &y, &number))
        return bits;
    if (index > 0) {
        GetDisplaySettingsByIndex(index, &width, &height, &x, &y, &bits);
        return bits;
    }
    auto source = GrabixGetPlatform().displays();
    return source ? source->screenDepth() : 32;
}
