#pragma once

#include "boards/StandInBoardServices.h"

// What the composition root gives the boards of the subsystems above them:
// each board's DEBUG node gets a working identity editor "FWP2". The update
// engine's parts are still the stand-ins.
class DaemonBoardServices : public StandInBoardServices
{
public:
    // Lives until the process ends, so it outlasts every board manager.
    static DaemonBoardServices& getInstance();

    std::shared_ptr<Bx3Node> createIdentityEditor(const IpV4Address& address,
                                                  const char* namespacePath) override;
};
