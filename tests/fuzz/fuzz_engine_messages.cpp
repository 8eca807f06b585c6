// Peer messages into a client engine: the first byte picks an engine that is connected (base module
// and product module attached) or one in the middle of its authentication; each further line is
// the text of one packet. Whatever arrives, nothing may escape the engine and nothing may leak.
#include "BaseHarness.h"
#include "LumicasterModuleClient.h"

#include <cstdint>
#include <string>

using namespace unifiedprotocol;

namespace {

struct ProductListener : LumicasterClientEventListener
{
    void baseUnitNotificationEvent(BaseUnitNotificationParams) override {}
};

void feed(EngineHarness &engine, const std::string &input)
{
    size_t start = 0;
    while (start <= input.size()) {
        const size_t end = input.find('\n', start);
        const std::string line =
            input.substr(start, end == std::string::npos ? std::string::npos : end - start);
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
    if (data[0] & 1) {
        EngineHarness engine;
        engine.open();
        engine.authenticator.start({AUTHENTICATION_DCA, AUTHENTICATION_NULL});
        feed(engine, input);
        return 0;
    }
    BaseHarness harness;
    ProductListener listener;
    LumicasterModuleClient product(&harness.engine.platform, &harness.engine.protocol,
                                   Version(1, data[0] & 2 ? 1 : 0));
    product.setEventListener(&listener);
    harness.engine.protocol.setExtensionModule("lumicaster", &product, RoleType::Client);
    feed(harness.engine, input);
    harness.engine.protocol.removeExtensionModule("lumicaster", RoleType::Client);
    return 0;
}
