// Peer messages into a client engine: the first byte picks an engine that is connected (base,
// compositor, pointer, resource and product modules attached) or one in the middle of its authentication;
// each further line is the text of one packet. Whatever arrives, nothing may escape the engine and nothing
// may leak.
#include "BaseHarness.h"
#include "CompositorModuleClient.h"
#include "LumicasterModuleClient.h"
#include "PointerModuleClient.h"
#include "ResourceModuleClient.h"

#include <cstdint>
#include <string>

using namespace unifiedprotocol;

namespace {

struct ProductListener : LumicasterClientEventListener
{
    void baseUnitNotificationEvent(BaseUnitNotificationParams) override {}
};

// Every handler is empty, so a reply or notification that reaches the listener is dropped and has
// no effect on the packets that follow.
struct CompositorListener : CompositorModuleClient::CompositorModuleClientEventListener
{
    void shareSourceReplyEvent(const ShareSourceReply &, int) override {}
    void unshareSourceReplyEvent(const ReplyStatus &, int) override {}
    void setupSourceReplyEvent(const SetupSourceReply &, int) override {}
    void replaceSourceReplyEvent(const ReplyStatus &, int) override {}
    void showResourceReplyEvent(const ReplyStatus &, int) override {}
    void receiverNotificationEvent(const ReceiverNotificationParams &) override {}
    void sourcesUnsharedNotificationEvent(const SourcesUnsharedNotificationParams &) override {}
    // The shared request is released when the handler returns, without an answer from here.
    void requestSetupSourceEvent(
        std::shared_ptr<CompositorModuleClient::IncomingCompositorRequest<RequestSetupSourceParams>>) override
    {
    }
    void requestSourceEvent(
        std::shared_ptr<CompositorModuleClient::IncomingCompositorRequest<RequestSourceParams>>) override
    {
    }
    void moduleDestroyedEvent() override {}
};

// Cuts the input at newlines and delivers each piece at once, in order. Empty pieces count as
// packets too: "a\n" delivers "a" and then an empty text, and an empty input delivers one empty
// text.
void feed(EngineHarness &engine, const std::string &input)
{
    size_t start = 0;
    while (start <= input.size()) {
        const size_t end = input.find('\n', start);
        const std::string line =
            input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Nothing is caught here, so an exception that leaves the engine also leaves the target
        // and ends the run.
        engine.channel.receive(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
    // This branch returns before any module is attached, so bits 1 and 2 of the first byte matter
    // only for the connected engine.
    if (data[0] & 1) {
        EngineHarness engine;
        engine.open();
        engine.authenticator.start({AUTHENTICATION_DCA, AUTHENTICATION_NULL});
        feed(engine, input);
        return 0;
    }
    // Declared first so that it is destroyed last: the product module is given pointers into this
    // engine.
    BaseHarness harness;
    ProductListener listener;
    // Bit 1 picks version 1.1, else 1.0. A first byte of 6 gives 1.1 with a compositor listener, 0
    // gives 1.0 without one.
    LumicasterModuleClient product(&harness.engine.platform, &harness.engine.protocol,
                                   Version(1, data[0] & 2 ? 1 : 0));
    product.setEventListener(&listener);
    CompositorListener compositorListener;
    harness.engine.protocol.createOptionalModule(ModuleType::Compositor, RoleType::Client);
    harness.engine.protocol.createOptionalModule(ModuleType::Pointer, RoleType::Client);
    harness.engine.protocol.createOptionalModule(ModuleType::Resource, RoleType::Client);
    // The cast is unchecked and relies on the compositor client module having been created just
    // above.
    auto *compositor = static_cast<CompositorModuleClient *>(
        harness.engine.protocol.getOptionalModule(ModuleType::Compositor, RoleType::Client));
    // With bit 2 clear no listener is set here, so the same packets also run through the module
    // without one.
    if (data[0] & 4)
        compositor->setEventListener(&compositorListener);
    harness.engine.protocol.setExtensionModule("lumicaster", &product, RoleType::Client);
    feed(harness.engine, input);
    // The product is a local that dies before the harness, so it is detached while both still
    // exist. The compositor module likewise goes before its listener does.
    harness.engine.protocol.removeExtensionModule("lumicaster", RoleType::Client);
    harness.engine.protocol.removeOptionalModule(ModuleType::Resource, RoleType::Client);
    harness.engine.protocol.removeOptionalModule(ModuleType::Pointer, RoleType::Client);
    harness.engine.protocol.removeOptionalModule(ModuleType::Compositor, RoleType::Client);
    return 0;
}
