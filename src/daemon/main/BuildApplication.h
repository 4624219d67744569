#pragma once

#include "daemon/ApplicationBase.h"

#include <memory>

struct BoardDescriptor;
class ArgumentParser;

// The application class of this build. Each program links exactly one
// definition: the builds share the entry point and differ only here.
std::unique_ptr<ApplicationBase> createBuildApplication(ArgumentParser* parser);

// The slots of this build's frame, and whether "boardemu" moves its boards.
struct BuildSlotTable
{
    const BoardDescriptor* rows;
    unsigned int count;
    bool emulationAllowed;
};
BuildSlotTable buildSlotTable();
