#pragma once

#include "MyPlatform.h"

// The platform the client's protocol engine runs on: MyPlatform's timers and clock, with the
// library's log routed into the program log ("[UnifiedProtocol] …"; debug lines are dropped).
// Identity texts are left empty: the session owner fills in what the Base Unit is told.
class UPPlatform : public unifiedprotocol::MyPlatform
{
    Q_OBJECT
public:
    std::string generateUuid() override { return std::string(); }
    std::string getCurrentTime() override { return std::string(); }
    std::string getOsName() override { return std::string(); }
    void writeLog(int level, const std::string &text) override;
};
