// Entry point shared by the daemon builds; BuildApplication.h picks the
// application class, PlatformChoice.h the hardware.
#include "BuildApplication.h"
#include "PlatformChoice.h"
#include "boards/BoardDescriptor.h"
#include "boards/BoardHelper.h"
#include "boards/BoardManager.h"
#include "daemon/CommandLineOptions.h"
#include "runtime/ArgumentParser.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/StdoutLog.h"

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The message coordinator is woken by these; only its signal descriptors
// may receive them, so every thread must inherit them blocked.
constexpr int kRequestQueuedSignal = 39;
constexpr int kResponseReadySignal = 40;

void blockCoordinatorSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, kRequestQueuedSignal);
    sigaddset(&set, kResponseReadySignal);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void setRlimit()
{
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_CORE, &unlimited) != 0) {
        CpuLog::getLog()->log(
            Log::Error, "Crash", 0,
            "setrlimit failed, %s. Warning: core dumps may be truncated or non-existant.",
            strerror(errno));
    }
}

void segmentationFaultHandler(int signo)
{
    // The default comes back first: a second fault while logging (the
    // first one may have left the log's state broken) ends the process at
    // once instead of looping in here.
    signal(signo, SIG_DFL);
    CpuLog::getLog()->log(Log::Fatal, "Crash", 0, "Segmentation fault (core dumped)");
    raise(signo);
}

void terminationHandler(int)
{
    // Only a flag: stop runs once, on the main thread, after the loop saw it.
    ApplicationBase::requestTermination();
}

void setSignals()
{
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    sigemptyset(&action.sa_mask);
    action.sa_handler = segmentationFaultHandler;
    sigaction(SIGSEGV, &action, nullptr);
    action.sa_handler = terminationHandler;
    sigaction(SIGTERM, &action, nullptr);
}

// The frame's slots with the addresses its boards have in this run.
std::vector<PlatformSlot> frameSlots(const ArgumentParser& parser)
{
    const BuildSlotTable table = buildSlotTable();
    const bool emulated = table.emulationAllowed &&
                          parser.getValueByName(CommandLineOptions::kBoardEmulation) != nullptr;
    std::vector<PlatformSlot> slots;
    for (unsigned int i = 0; i < table.count; ++i) {
        const BoardDescriptor& row = table.rows[i];
        slots.push_back({BoardHelper::generateName(row.type, row.slot),
                         emulated ? BoardManager::calculateEmulatedBoardIP(row.ip) : row.ip,
                         row.pin, row.slot});
    }
    return slots;
}

}  // namespace

int main(int argc, char** argv)
{
    blockCoordinatorSignals();
    // The system root comes first: the log sends to "/dev/log" under it.
    if (!selectPlatform(buildSlotTable().frame)) {
        fprintf(stderr, "Cannot set up the hardware platform\n");
        exit(-1);
    }
    setRlimit();
    setSignals();

    // Whoever typed the command line reads its errors on the terminal.
    StdoutLog commandLineLog(program_invocation_short_name);
    ArgumentParser parser(CommandLineOptions::table(), CommandLineOptions::count(),
                          &commandLineLog);
    if (parser.parse(argc, argv) != 0) {
        exit(-1);
    }
    configurePlatform(frameSlots(parser),
                      parser.getValueByName(CommandLineOptions::kControlNamespace));

    std::unique_ptr<ApplicationBase> application = createBuildApplication(&parser);
    if (application->setup() == 0) {
        // A termination asked for during set-up skips the start.
        if (!ApplicationBase::isTerminationRequested()) {
            application->start();
            application->loop();
        }
        application->stop();
    }
    // A failed set-up shows in the log ("BOOT: ..."), not in the status.
    application.reset();
    return 0;
}
