// "core-production": the production-mode daemon for the factory.
#include "BuildApplication.h"

#include "boards/BoardDescriptor.h"
#include "daemon/ProductionModeApplication.h"

std::unique_ptr<ApplicationBase> createBuildApplication(ArgumentParser* parser)
{
    return std::make_unique<ProductionModeApplication>(parser);
}

// The production-mode program shows the 16 slots of the matrix frame.
BuildSlotTable buildSlotTable()
{
    return {zarnBoards, kZarnBoardCount, true};
}
