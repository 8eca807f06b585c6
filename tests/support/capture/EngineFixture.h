/*
 * Puts fakes behind the engine's platform factories, collects the blocks it delivers and gives its
 * log a folder. A FakeSession has to be in place before the engine asks the platform for anything
 * and has to outlive that use, because the installed factories capture its address. Tests change
 * the desktop, duplication and composition through state shared with the fakes, and read results
 * from a BlockCollector, which its callback receives as the user pointer.
 */
#pragma once

#include "CGrabix.h"
#include "GrabixLibraries.h"
#include "GrabixPlatform.h"

#include "platform/fake/FakeDesktopComposition.h"
#include "platform/fake/FakeDesktopDuplicator.h"
#include "platform/fake/FakeDisplayDevices.h"
#include "platform/fake/FakeRegistryStore.h"
#include "platform/fake/FakeScreenReader.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <mutex>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// One delivered block, with the pixels of its rectangle copied out of the engine's buffer.
struct DeliveredBlock
{
    GrabixImageBlock block;
    QImage pixels;
};

// Collects blocks on the capture thread; the answer of the next calls can be scripted.
struct BlockCollector
{
    std::mutex lock;
    std::vector<DeliveredBlock> blocks;
    int answer = 0;
    int answerCount = 0; // calls that still get `answer`, then 0

    static int callback(const GrabixImageBlock *block, void *user, unsigned int)
    {
        auto *self = static_cast<BlockCollector *>(user);
        DeliveredBlock copy{*block, QImage()};
        // Blocks with a negative left, colour format 8 or no bytes are still recorded, but with
        // null pixels.
        if (block->left >= 0 && block->colorFormat != 8 && block->size > 0) {
            const int stride = (block->width * 4 + 3) / 4 * 4;
            // This QImage only wraps the engine's buffer, so the copy below is what keeps the
            // pixels valid after the callback returns. Right and bottom are inclusive: left 0 and
            // right 15 give 16 columns.
            const QImage frame(block->data, block->width, block->height, stride, QImage::Format_RGB32);
            copy.pixels =
                frame.copy(QRect(QPoint(block->left, block->top), QPoint(block->right, block->bottom)));
        }
        std::lock_guard<std::mutex> locker(self->lock);
        self->blocks.push_back(copy);
        // With answer 5 and answerCount 2, the next two calls return 5 and later ones 0; the block
        // is recorded either way.
        if (self->answerCount > 0) {
            --self->answerCount;
            return self->answer;
        }
        return 0;
    }
    std::vector<DeliveredBlock> take()
    {
        std::lock_guard<std::mutex> locker(lock);
        // Moving empties the member, so the next take returns only blocks delivered since.
        return std::move(blocks);
    }
    int count()
    {
        std::lock_guard<std::mutex> locker(lock);
        return int(blocks.size());
    }
};

// Puts fakes behind the engine: a desktop image, its displays, duplication, composition and store.
struct FakeSession
{
    std::shared_ptr<platform::FakeDesktop> desktop = std::make_shared<platform::FakeDesktop>();
    std::shared_ptr<platform::FakeDuplication> duplication = std::make_shared<platform::FakeDuplication>();
    std::shared_ptr<platform::FakeCompositionState> composition =
        std::make_shared<platform::FakeCompositionState>();
    platform::FakeRegistryStore registry;
    std::vector<platform::DisplayDevice> displays;
    bool duplicate = false;
    // The engine's clock once driveClock was called (before Open): it moves only by advance.
    std::atomic<std::uint32_t> now{100000};

    explicit FakeSession(QSize size = QSize(64, 48))
    {
        desktop->image = QImage(size, QImage::Format_RGB32);
        desktop->image.fill(Qt::darkBlue);
        platform::DisplayDevice primary;
        primary.name = "screen0";
        primary.geometry = QRect(QPoint(0, 0), size);
        primary.primary = true;
        displays.push_back(primary);
        install();
    }
    ~FakeSession() { GrabixResetPlatform(); }

    void install()
    {
        GrabixPlatform &p = GrabixGetPlatform();
        p.screenReader = [this] { return std::make_unique<platform::FakeScreenReader>(desktop); };
        p.duplicator = [this]() -> std::unique_ptr<platform::DesktopDuplicator> {
            // Read on each request, so changing the flag affects the next duplicator asked for,
            // not one already made.
            if (!duplicate)
                return nullptr;
            return std::make_unique<platform::FakeDesktopDuplicator>(desktop, duplication);
        };
        p.displays = [this] { return std::make_unique<platform::FakeDisplayDevices>(displays); };
        p.composition = [this] { return std::make_unique<platform::FakeDesktopComposition>(composition); };
        // Unlike the other factories, this hands out the session's own member, so each request
        // gets the same store and the session stays its owner.
        p.registry = [this] { return &registry; };
    }
    void driveClock()
    {
        GrabixGetPlatform().clock = [this] { return now.load(); };
    }
    void advance(std::uint32_t ms) { now += ms; }
    void paint(const QRect &rect, QColor colour)
    {
        std::lock_guard<std::mutex> locker(desktop->lock);
        // The temporary painter is gone at the end of this statement, before the lock is released.
        QPainter(&desktop->image).fillRect(rect, colour);
    }
};

// Runs a test in a folder of its own holding an empty "Grabix.log", so the engine logs there.
struct EngineLogFolder
{
    // Initialised before the constructor body changes the directory, so it holds the folder to
    // return to.
    QString previous = QDir::currentPath();
    QString path;
    explicit EngineLogFolder(const QString &folder) : path(folder)
    {
        QDir::setCurrent(folder);
        // Pass an absolute folder, since this path is resolved after the current directory has
        // changed.
        QFile log(folder + "/Grabix.log");
        log.open(QIODevice::WriteOnly);
    }
    ~EngineLogFolder() { QDir::setCurrent(previous); }
    QString text() const
    {
        QFile log(path + "/Grabix.log");
        log.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(log.readAll());
    }
};
