#include "HidDeviceList.h"

#include "platform/hid/LumiHid.h"

#include <cstdlib>

void gfFreeHidDeviceList(lumihid_device_info *devices)
{
    while (devices) {
        lumihid_device_info *next = devices->next;
        free(devices->path);
        free(devices->serial_number);
        free(devices->manufacturer_string);
        free(devices->product_string);
        free(devices);
        devices = next;
    }
}
