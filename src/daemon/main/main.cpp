// Entry point of the daemon "core".
#include "PlatformChoice.h"
#include "daemon/CommandLineOptions.h"
#include "runtime/ArgumentParser.h"
#include "runtime/StdoutLog.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    // Command-line errors go to standard output, where the operator who
    // typed the line sees them.
    StdoutLog log("ZARN-Controller");
    ArgumentParser parser(CommandLineOptions::table(), CommandLineOptions::count(), &log);
    if (parser.parse(argc, argv) != 0) {
        exit(-1);
    }

    if (!selectPlatform()) {
        log.log(Log::Fatal, "HW", 0, "Cannot set up the hardware platform");
        exit(-1);
    }

    // The application classes are not built yet: say so instead of
    // pretending to run.
    log.log(Log::Notice, "SW", 0, "The daemon is not built yet; nothing is started.");
    return 0;
}
