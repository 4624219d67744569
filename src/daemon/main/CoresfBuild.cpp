// "coresf": the daemon of the four-slot frame.
#include "BuildApplication.h"

#include "boards/BoardDescriptor.h"
#include "daemon/SablefinApplication.h"

std::unique_ptr<ApplicationBase> createBuildApplication(ArgumentParser* parser)
{
    return std::make_unique<SablefinApplication>(parser);
}

// The four-slot frame never emulates its boards.
BuildSlotTable buildSlotTable()
{
    return {sableFinBoards, kSableFinBoardCount, false, PlatformFrame::fourSlot};
}
