#pragma once

#include <QtGlobal>

class QByteArray;
class QImage;

// Appends a complete baseline JPEG file of the image to output: the same bytes as Qt's "jpeg" image
// writer saves at that quality (below 0: 75, above 100: 100), made in one pass over the image's own rows.
// 32-bit and RGB888 images go straight to the JPEG library, without the writer's copy of each row into
// RGB888 and without a device in between; other formats are saved through the image writer. Answers
// false, with the output as it was, when the image cannot be written.
bool gfAppendJPEG(const QImage &image, int quality, QByteArray *output);

// Appends the image as Qt's image writer saves it in the format ("png", "jpeg", ...) at that quality;
// false, with the output as it was, when the writer cannot save it.
bool gfAppendSavedImage(const QImage &image, const char *format, int quality, QByteArray *output);
