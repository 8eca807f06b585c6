#pragma once

#include "GrabixTypes.h"

#include "platform/DisplayDevices.h"

#include <string>
#include <vector>

// Display numbering of the engine: 0 is the primary display, n >= 1 the n-th entry of the
// display-device list. Every helper asks the session anew.

bool EnumDisplayDeviceList(std::vector<platform::DisplayDevice> *list);
int DisplayDeviceCount();
bool IsDisplayAttached(int index);
bool IsCapturableDisplay(int index);
bool GetDisplayDeviceName(int index, std::string *name);
bool IsPrimaryDisplay(int index);
int PrimaryDisplayIndex();
int ActiveSourceCount();
bool GetDisplayGeometry(int index, int *width, int *height, int *bitsPerPixel, int *x, int *y,
                        int *displayNumber);
void GetDisplaySettingsByIndex(int index, int *width, int *height, int *x, int *y, int *bitsPerPixel);

// The engine's source geometry: the capture window, else the display (index only when
// capturable, else the primary one), else the whole screen.
void GetSourceSize(int screenIndex, GrabixWindow window, int *width, int *height);
void GetSourceOrigin(int screenIndex, GrabixWindow window, int *x, int *y);
int GetSourceBitCount(int screenIndex);
