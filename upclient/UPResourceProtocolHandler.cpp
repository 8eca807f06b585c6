#include "UPResourceProtocolHandler.h"

#include "Exception.h"
#include "UPLogging.h"

UPResourceProtocolHandler::UPResourceProtocolHandler(UPServer *owner,
                                                     unifiedprotocol::ResourceModuleClient *module)
    : mvOwner(owner), mvResourceModule(module)
{
    if (!mvResourceModule)
        return;
    mvResourceModule->setEventListener(this);
    try {
        mvResourceModule->setSenderMaxSegmentSize(kSenderMaxSegmentSize);
    } catch (const unifiedprotocol::Exception &e) {
        upLogDebug(QStringLiteral("[UnifiedProtocol] Exception while setting sender max. segment size: %1")
                       .arg(upExceptionText(e)));
    }
}

UPResourceProtocolHandler::~UPResourceProtocolHandler()
{
    if (mvResourceModule)
        mvResourceModule->setEventListener(nullptr);
}
