#pragma once

#include "GrabixRect.h"

#include <cstdint>

// Length in ms of frame slot `slot` of a second at `rate` frames per second; a second's slots add
// up to 1000.
int GrabixSlotLength(int slot, int rate);

// Maps a rectangle of a W x H output into the delivered frame of the rotation (1 and 3 deliver
// H x W). Rotations other than 1 to 3 leave it as it is.
GrabixRect GrabixRotateRect(const GrabixRect &rect, int rotation, int width, int height);

// The screen area a predicted rectangle reads: cut to the source so that nothing is read past it.
// Empty (width or height below 1) when nothing is left.
GrabixRect GrabixClipToSource(const GrabixRect &rect, int sourceWidth, int sourceHeight);

// 32-bit BGRx to NV12 (Y plane, then interleaved U, V at half height). A last odd column or row
// has no chroma pair of its own and is left out of the UV plane.
void GrabixRGBtoNV12(const std::uint8_t *source, std::uint8_t *yPlane, std::uint8_t *uvPlane, int width,
                     int height, int rowLength);

// Converts a row of 32-bit BGRx pixels to 16-bit RGB565 or RGB555.
void GrabixPackRow16(const std::uint8_t *source, std::uint16_t *target, int width, bool rgb565);
