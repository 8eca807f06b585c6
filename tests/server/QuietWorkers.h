#pragma once

#include "TVKMouseGrabber.h"
#include "TVKScreenGrabberThread.h"
#include "TVKServerP.h"
#include "platform/fake/FakeInputInjector.h"

#include <atomic>
#include <memory>

// Keeps a server's workers off the machine's desktop while it lives: no screen grabber thread and no
// mouse grabber unless given, input into a recording injector, input blocking only noted.
class QuietWorkers
{
public:
    static TVKServerWorkerCreators none()
    {
        return {
            [](TVKServerPInterface *, TVKTimestampProxy *) -> TVKScreenGrabberThread * { return nullptr; },
            [](QObject *) -> TVKMouseGrabber * { return nullptr; }};
    }

    explicit QuietWorkers(TVKServerWorkerCreators creators = none())
    {
        platform::FakeInputInjector::fillUsLayout(mvInjected.get());
        TVKServerP::mpSetWorkerCreators(std::move(creators));
        platform::setInputInjectorFactory(platform::FakeInputInjector::factory(mvInjected));
        platform::setLocalInputBlocker([this](bool blocked) {
            mvBlocked = blocked;
            return true;
        });
    }
    ~QuietWorkers()
    {
        platform::setLocalInputBlocker({});
        platform::setInputInjectorFactory({});
        TVKServerP::mpSetWorkerCreators({});
    }

    std::shared_ptr<platform::FakeInputInjector::State> mvInjected =
        std::make_shared<platform::FakeInputInjector::State>();
    std::atomic<bool> mvBlocked{false};
};
