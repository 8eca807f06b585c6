#pragma once

// The device list of the HID device library, shared by its real and its emulated build.

struct lumihid_device_info;

// Frees every entry of a list built with calloc and strdup/wcsdup, texts included; null is an
// empty list.
void gfFreeHidDeviceList(lumihid_device_info *devices);
