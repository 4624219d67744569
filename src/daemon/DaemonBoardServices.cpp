#include "daemon/DaemonBoardServices.h"

#include "fwp2/UidEditor.h"

DaemonBoardServices& DaemonBoardServices::getInstance()
{
    static DaemonBoardServices instance;
    return instance;
}

// The board's own namespace path, as its link uses it: the editor reaches
// the board from the same network.
std::shared_ptr<Bx3Node> DaemonBoardServices::createIdentityEditor(const IpV4Address& address,
                                                                   const char* namespacePath)
{
    return std::make_shared<UidEditor>(address, namespacePath);
}
