#pragma once

#include "ErrorCodes.h"
#include "Version.h"

#include <set>
#include <string>

namespace unifiedprotocol {

// The identity of one end of a session: the local one is given by Protocol::configure, the peer's is
// read from its connect message or reply.
struct ConnectConfig
{
    std::string vendor;
    std::string productRange;
    std::string productName;
    std::string productVersion;
    std::string guid;
    std::string os;
    std::string userName;
    std::set<Version> supportedProtocols;
};

// The parameters of a "protocol.connect" request or of its result.
struct ConnectParams
{
    std::string sessionID;
    std::string time;
    bool useForMedia = false;
    ConnectConfig config;
};

// Handed to ProtocolEventListener::connectReplyEvent.
struct ConnectReplyParams : ReplyStatus
{
    std::string sessionID;
    std::string time;
    ConnectConfig config;
};

} // namespace unifiedprotocol
