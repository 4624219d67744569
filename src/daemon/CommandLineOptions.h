#pragma once

#include "runtime/ArgumentParser.h"

// The daemon's command line. The set-up reads the values by these names.
class CommandLineOptions
{
public:
    static constexpr const char* kUserInterface = "usrif";
    static constexpr const char* kDatabasePath = "dbpath";
    static constexpr const char* kUserNamespace = "userns";
    static constexpr const char* kControlNamespace = "ctrlns";
    static constexpr const char* kBoardEmulation = "boardemu";
    static constexpr const char* kEnableControlNetwork = "enctrl";
    static constexpr const char* kSkipReset = "skipreset";

    static const ArgumentParser::Option* table();
    static unsigned int count();
};
