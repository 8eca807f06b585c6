/*
 * Provides a capture engine that makes its own frames on a thread, and declares the factories
 * through which one program creates its test groups. A user sets the callback and frame size, then
 * calls Start; frames flow until Stop joins the thread. The atomic settings may be changed from
 * the test's thread while frames are being delivered.
 */
#pragma once

#include "CaptureEngine.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A capture source for tests: a thread of its own delivers numbered frames (every pixel holds the
// frame number in blue, the row in green) at a chosen size, top-down or bottom-up, every few ms.
class FakeCaptureEngine : public CaptureEngine
{
public:
    FakeCaptureEngine(int width = 320, int height = 240, int bitCount = 32)
        : mvWidth(width), mvHeight(height), mvBits(bitCount)
    {
    }
    // The thread uses this object's fields, and destroying a std::thread that is still joinable
    // ends the program.
    ~FakeCaptureEngine() override { Stop(); }

    int Init(int screen, bool swap) override
    {
        screens.push_back(screen);
        swapped = swap;
        return 0;
    }
    void SetCaptureMode(int type) override { modes.push_back(type); }
    void SetFrameCallback(CaptureFrameCallback callback, void *context, int width, int height) override
    {
        // Callback, context and size are plain fields that run() reads, so the thread has to be
        // gone before they change. Capturing stays off until the next Start.
        Stop();
        mvCallback = callback;
        mvContext = context;
        mvFrameWidth = width;
        mvFrameHeight = height;
    }
    void Start() override
    {
        ++starts;
        // Set before the thread exists; otherwise run() could see false and leave at once. Stop
        // must come before a second Start, since assigning to a joinable std::thread ends the
        // program.
        mvRunning = true;
        mvThread = std::thread([this] { run(); });
    }
    void Stop() override
    {
        // The loop notices this after its current callback and sleep. Once the join returns, no
        // further callback comes. Calling Stop from the callback would make the thread join
        // itself.
        mvRunning = false;
        if (mvThread.joinable())
            mvThread.join();
    }
    void GetWindowSize(int *width, int *height) override
    {
        *width = mvWidth;
        *height = mvHeight;
    }
    int GetBitCount() override { return mvBits; }
    void SetTimestampProvider(TVKTimestampProvider *provider) override { this->provider = provider; }

    // Frames of another size than asked for (0: as asked), and bottom-up ones.
    std::atomic<int> deliverWidth{0}, deliverHeight{0};
    std::atomic<bool> bottomUp{false};
    std::atomic<int> intervalMs{5};
    std::atomic<int> delivered{0};
    std::atomic<int> starts{0};
    std::vector<int> screens, modes;
    bool swapped = false;
    TVKTimestampProvider *provider = nullptr;

private:
    void run()
    {
        uint32_t number = 0;
        while (mvRunning) {
            const int w = deliverWidth ? int(deliverWidth) : mvFrameWidth;
            const int h = deliverHeight ? int(deliverHeight) : mvFrameHeight;
            // Four bytes a pixel, whatever GetBitCount reports.
            std::vector<uint8_t> pixels(size_t(w) * h * 4);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t *p = &pixels[(size_t(y) * w + x) * 4];
                    p[0] = uint8_t(number);
                    // Green counts rows from the top of the picture, not of the memory: bottom-up
                    // with 48 rows, the first row in memory gets 47.
                    p[1] = uint8_t(bottomUp ? h - 1 - y : y);
                    p[2] = uint8_t(x);
                    p[3] = 0xFF;
                }
            // The frame points into a buffer that lives for one pass of the loop, so a callback
            // that needs the pixels later has to copy them.
            QueuedFrame frame{pixels.data(), uint8_t(bottomUp ? 1 : 0),
                              1000 + number, uint32_t(w * h * 4),
                              uint32_t(w),   uint32_t(h)};
            mvCallback(&frame, mvContext);
            ++delivered;
            ++number;
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        }
    }

    int mvWidth, mvHeight, mvBits;
    int mvFrameWidth = 0, mvFrameHeight = 0;
    CaptureFrameCallback mvCallback = nullptr;
    void *mvContext = nullptr;
    std::atomic<bool> mvRunning{false};
    std::thread mvThread;
};

// The caller owns the returned object; main() puts it in a unique_ptr.
QObject *makeJpegTest();
QObject *makeCaptureTest();
QObject *makeDataClientTest();
QObject *makeSessionTest();
QObject *makeSessionE2eTest();
