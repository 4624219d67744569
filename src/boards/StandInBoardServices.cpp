/*
 * Hands out one shared set of placeholder services. Each create call ignores its arguments and
 * returns a new object that keeps no reference to the bus, pins or addresses passed in, so callers
 * may share the instance but not its products.
 */
#include "boards/StandInBoardServices.h"

#include "objecttree/Bx3Node.h"

StandInBoardServices& StandInBoardServices::getInstance()
{
    // Built on the first call; the language makes that initialisation happen once even when
    // threads race to it.
    static StandInBoardServices instance;
    return instance;
}

std::unique_ptr<FirmwareUpdateManagerInterface> StandInBoardServices::createUpdateManager(
    const BoardDescriptor*, unsigned char, std::shared_ptr<GpioBus>, std::shared_ptr<Gpio>,
    std::shared_ptr<Gpio>, const char*, const char*)
{
    return std::make_unique<UpdateManager>();
}

std::unique_ptr<FirmwareUpdateViewManagerInterface> StandInBoardServices::createUpdateViewManager(
    FirmwareUpdateManagerInterface&)
{
    return std::make_unique<UpdateViewManager>();
}

bool StandInBoardServices::isInUpdaterMode(const IpV4Address&, const char*)
{
    return false;
}

std::shared_ptr<Bx3Node> StandInBoardServices::createIdentityEditor(const IpV4Address&, const char*)
{
    return std::make_shared<Bx3Node>("FWP2");
}
