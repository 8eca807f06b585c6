#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <memory>

class TVKScreenGrabberImage;

// A frame's picture converted for the H.264 encoder ahead of the encoder's turn: the thread that hands
// the frame over converts it while the encoding thread still codes earlier frames. I420 as
// H264VideoEncoder converts (the luma plane, then the two quarter-size chroma planes, rows without
// gaps), good for one use by the frame number and size it was made for. Kept by the frame, so the
// buffer serves its next pictures; one thread at a time, the hand-over between them orders the uses.
class AheadPicture
{
public:
    // The sizes the H.264 encoder codes: a width of a multiple of 16 and an even height.
    static bool mpIsEncodableSize(int width, int height);

    // Converts the image when the encoder can take it as it stands (four bytes a pixel, rows without
    // gaps, an encodable size); otherwise nothing is kept. The picture is converted in bands of rows;
    // between two bands, whenever yieldWhile answers true, the thread lets the threads that wait for
    // its core go first: the encoder still has earlier frames to code and needs this one only later.
    void mpConvert(const TVKScreenGrabberImage *image, int frameNumber,
                   const std::function<bool()> &yieldWhile = {});
    // The planes when they were made for this frame number and size, otherwise null; either way they
    // are spent. Valid until the next mpConvert.
    const uchar *mpTake(int frameNumber, int width, int height);

private:
    // Not zeroed when it grows: every conversion writes each byte of the planes it uses.
    std::unique_ptr<uchar[]> mvPlanes;
    size_t mvCapacity = 0;
    int mvFrameNumber = 0;
    int mvWidth = 0;
    int mvHeight = 0;
    bool mvValid = false;
};
