#pragma once

#include "PlatformChoice.h"
#include "daemon/ApplicationBase.h"

#include <memory>

struct BoardDescriptor;
class ArgumentParser;

// The application class of this build. Each program links exactly one
// definition: the builds share the entry point and differ only here.
std::unique_ptr<ApplicationBase> createBuildApplication(ArgumentParser* parser);

// The slots of this build's frame, whether "boardemu" moves its boards, and
// which frame it is.
struct BuildSlotTable
{
    const BoardDescriptor* rows;
    unsigned int count;
    bool emulationAllowed;
    PlatformFrame frame = PlatformFrame::matrix;
};
BuildSlotTable buildSlotTable();
