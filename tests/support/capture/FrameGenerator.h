#pragma once

#include <QImage>

class TVKScreenGrabberImage;

// Deterministic test pictures: a desktop of windows and text whose lines change from frame to
// frame, and a photo-like picture (soft gradients, shapes and grain) that moves with the frame index.
QImage gfDesktopFrame(int width, int height, int index);
QImage gfPhotoFrame(int width, int height, int index);
// Copies a 32-bit or RGB888 QImage into a frame image of the same format.
void gfFillScreenGrabberImage(TVKScreenGrabberImage &target, const QImage &source);
