// "core": the matrix daemon of the 16-slot frame.
#include "BuildApplication.h"

#include "boards/BoardDescriptor.h"
#include "daemon/Application.h"

std::unique_ptr<ApplicationBase> createBuildApplication(ArgumentParser* parser)
{
    return std::make_unique<Application>(parser);
}

BuildSlotTable buildSlotTable()
{
    return {zarnBoards, kZarnBoardCount, true};
}
