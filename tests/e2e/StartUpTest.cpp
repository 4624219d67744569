// The whole start of "core" as an operator and a controller see it: the
// order of its set-up, the tree it serves, its threads and the networks
// they live in, its stop, and every boot failure.
#include "DaemonSession.h"
#include "support/UnreadableEdidTable.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZARN_ARCHITECTURE_DOC
#error "ZARN_ARCHITECTURE_DOC names docs/architecture.md"
#endif

namespace {

using Lines = std::vector<std::string>;

// Where the first line holding the text stands; lines.size() when none does.
size_t firstHolding(const Lines& lines, const std::string& text)
{
    return static_cast<size_t>(std::find_if(lines.begin(), lines.end(),
                                            [&](const std::string& line) {
                                                return line.find(text) != std::string::npos;
                                            }) -
                               lines.begin());
}

size_t occurrencesOf(const Lines& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// The children of a node, by name, in the order of the listing.
Lines childNames(const Lines& listing, const std::string& path)
{
    const std::string prefix = "n- " + (path == "/" ? std::string("/") : path + "/");
    Lines names;
    for (const std::string& line : listing) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            names.push_back(line.substr(prefix.size()));
        }
    }
    return names;
}

// The network namespace of a file (its inode), 0 when it cannot be read.
ino_t namespaceOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

struct ThreadPlace
{
    std::string name;
    ino_t network;
};

// Every thread of the process with its kernel name and network namespace.
std::vector<ThreadPlace> threadsOf(pid_t pid)
{
    std::vector<ThreadPlace> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(tasks)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        // A thread that ended since the listing (a task's short helper)
        // has no name or network left to read: it is not one of the
        // daemon's now.
        if (!std::getline(comm, name) || name.empty()) {
            continue;
        }
        const ino_t network = namespaceOf((entry.path() / "ns" / "net").string());
        if (network != 0) {
            threads.push_back({name, network});
        }
    }
    return threads;
}

// The table of docs/architecture.md that says which network every thread
// of "core" lives in: its first column the kernel name in backquotes, its
// last the network ("start", "user" or "control").
std::map<std::string, std::string> documentedNetworks()
{
    std::ifstream doc(ZARN_ARCHITECTURE_DOC);
    std::map<std::string, std::string> networks;
    std::string line;
    bool inTable = false;
    while (std::getline(doc, line)) {
        if (line.rfind("| Thread (kernel name) |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable) {
            continue;
        }
        if (line.empty() || line[0] != '|') {
            break;
        }
        const size_t open = line.find('`');
        const size_t close = line.find('`', open + 1);
        const size_t lastBar = line.rfind('|');
        const size_t beforeLast = line.rfind('|', lastBar - 1);
        if (open == std::string::npos || close == std::string::npos) {
            continue;  // the rule under the header
        }
        std::string network = line.substr(beforeLast + 1, lastBar - beforeLast - 1);
        network.erase(0, network.find_first_not_of(' '));
        network.erase(network.find_last_not_of(' ') + 1);
        networks[line.substr(open + 1, close - open - 1)] = network;
    }
    return networks;
}

class StartUpTest : public DaemonSession
{
protected:
    void beforeStart(const std::string& command) { core_.addStartupCommand(command); }
    void expectThreadsWhereDocumented(ino_t start);
    Lines transactions(const std::string& prefix = "") const { return core_.transactions(prefix); }
};

TEST_F(StartUpTest, SetUpRunsInItsOrderAndBuildsTheTreeInOrder)
{
    startAndConnect();

    const Lines log = core_.logLines();
    size_t previous = 0;
    for (const char* notice :
         {"Initializing I2C", "Initializing Spi", "Initializing Max7314",
          "Initializing Edid Management", "Init Physical Crosspoints", "Init HSMB node",
          "Init HSMB node done.", "Init CECU node", "Init Power node"}) {
        const size_t at = firstHolding(log, std::string(";0x00000000;") + notice);
        ASSERT_LT(at, log.size()) << notice;
        EXPECT_GE(at, previous) << notice;
        previous = at;
    }

    // The identity EEPROM is read, then the switches programmed, then the
    // hardware monitors come up.
    const Lines all = transactions();
    const size_t identity = firstHolding(all, "i2c-2 50 ");
    const size_t switches = firstHolding(all, "smi ");
    const size_t monitor = firstHolding(all, "i2c-2 2E ");
    ASSERT_LT(monitor, all.size());
    EXPECT_LT(identity, switches);
    EXPECT_LT(switches, monitor);

    EXPECT_EQ(childNames(client_->request("GET /MANAGEMENT"), "/MANAGEMENT"),
              (Lines{"LABEL", "NETWORK", "DATETIME", "LOGSETTINGS", "UID", "SERIAL", "ETHERNET"}));
    const Lines top = childNames(client_->request("GET /"), "/");
    const Lines first = {"SYS", "MANAGEMENT", "HEALTH", "SECURITY", "EDID", "MEDIA"};
    ASSERT_GE(top.size(), first.size());
    EXPECT_EQ(Lines(top.begin(), top.begin() + static_cast<long>(first.size())), first);
    const Lines health = childNames(client_->request("GET /HEALTH"), "/HEALTH");
    const Lines last = {"CECU", "HSMB", "POWERDRAWER1", "POWERDRAWER2"};
    ASSERT_GE(health.size(), last.size());
    EXPECT_EQ(Lines(health.end() - static_cast<long>(last.size()), health.end()), last);
}

// Every thread of the daemon in the network the architecture's table gives
// it: `start` is the network the program started in, 0 when it is only
// known as the one that every "start" thread shares, apart from the others.
void StartUpTest::expectThreadsWhereDocumented(ino_t start)
{
    const std::map<std::string, std::string> documented = documentedNetworks();
    ASSERT_FALSE(documented.empty()) << "no thread table in " << ZARN_ARCHITECTURE_DOC;
    const ino_t user = namespaceOf(core_.networkNamespacePath());
    const ino_t control = namespaceOf(core_.controlNamespace());
    std::map<std::string, ino_t> networks = {{"user", user}, {"control", control}};
    if (start != 0) {
        networks["start"] = start;
    }
    const auto rowOf = [&](const std::string& thread) {
        return std::find_if(documented.begin(), documented.end(), [&](const auto& entry) {
            const std::string& name = entry.first;
            return name == thread ||
                   (!name.empty() && name.back() == '*' &&
                    thread.compare(0, name.size() - 1, name, 0, name.size() - 1) == 0);
        });
    };
    const std::vector<ThreadPlace> threads = threadsOf(core_.pid());
    for (const ThreadPlace& thread : threads) {
        const auto row = rowOf(thread.name);
        if (networks.count("start") == 0 && row != documented.end() && row->second == "start") {
            EXPECT_NE(thread.network, user) << thread.name;
            EXPECT_NE(thread.network, control) << thread.name;
            networks["start"] = thread.network;
        }
    }
    for (const ThreadPlace& thread : threads) {
        SCOPED_TRACE(thread.name);
        const auto row = rowOf(thread.name);
        ASSERT_NE(row, documented.end()) << "not in the architecture's thread table";
        // "start or control": either.
        std::istringstream places(row->second);
        std::string place;
        bool found = false;
        while (places >> place) {
            const auto network = networks.find(place);
            found = found || (network != networks.end() && network->second == thread.network);
        }
        EXPECT_TRUE(found) << row->second << ", not " << thread.network << " (user " << user
                           << ", control " << control << ")";
    }
}

TEST_F(StartUpTest, EveryThreadRunsInTheNetworkTheArchitectureGivesItAndAllEndOnSigterm)
{
    startAndConnect();
    // A board connected over the control network, with whatever threads
    // that brings.
    ASSERT_EQ(chassis().send("seat IB1 IB ZARN-4IB"), "ok");
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"));

    ASSERT_TRUE(core_.typeKeys("t"));
    const Lines table = {"EthernetLinkHan", "NetworkHandler", "RemoteIpListene", "Health",
                         "TimerService",    "BoardManager",   "BoardCommunicat"};
    EXPECT_TRUE(waitUntil([&] {
        const std::string output = core_.output();
        return std::all_of(table.begin(), table.end(), [&](const std::string& name) {
            return output.find(name) != std::string::npos;
        });
    })) << core_.output();
    // No "--userns": the network the program starts in is the user's.
    expectThreadsWhereDocumented(namespaceOf(core_.networkNamespacePath()));
    // The process's own name is its main thread's.
    std::ifstream comm("/proc/" + std::to_string(core_.pid()) + "/comm");
    std::string mainName;
    std::getline(comm, mainName);
    EXPECT_EQ(mainName, "main");

    client_.reset();
    EXPECT_EQ(core_.terminate(), 0) << core_.output();
    EXPECT_EQ(core_.countLogged("Crash"), 0);
}

TEST_F(StartUpTest, StartedOutsideTheUserNetworkTheMainThreadMovesThereAndTheThreadsItMakes)
{
    startAndConnect();
    client_.reset();
    ASSERT_EQ(core_.terminate(), 0) << core_.output();

    core_.startInEmptyNetwork(true);
    startAndConnect({"--userns", core_.networkNamespacePath()});
    ASSERT_EQ(chassis().send("seat IB1 IB ZARN-4IB"), "ok");
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"));
    expectThreadsWhereDocumented(0);
}

// The update engine's threads while a board's update runs: the manager's,
// made by the protocol call that queued the task, and the task's; both end
// once the task is reaped.
TEST_F(StartUpTest, TheUpdateEnginesThreadsRunWhereTheArchitectureGivesThem)
{
    // The boards at the table's addresses, as tools/run starts the daemon:
    // under board emulation the task ends at once.
    std::vector<std::string> arguments = core_.defaultArguments();
    arguments.erase(std::remove(arguments.begin(), arguments.end(), "--boardemu"), arguments.end());
    ASSERT_TRUE(core_.startWith(arguments));
    ASSERT_TRUE(core_.waitForPort()) << core_.output();
    client_ = std::make_unique<Bx3Client>(core_.connect());
    ASSERT_TRUE(client_->isConnected());
    ASSERT_EQ(chassis().send("seat IB1 IB"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"));

    const auto networksOf = [this](const std::string& name) {
        std::vector<ino_t> networks;
        for (const ThreadPlace& thread : threadsOf(core_.pid())) {
            if (thread.name == name) {
                networks.push_back(thread.network);
            }
        }
        return networks;
    };
    ASSERT_EQ(client_->ask("CALL /SYS/IB1/DEBUG:updateFirmware()"),
              "mO /SYS/IB1/DEBUG:updateFirmware=");
    ASSERT_TRUE(waitUntil([&] {
        return !networksOf("UpdateManager").empty() && !networksOf("UpdateTaskIB1").empty();
    }));
    expectThreadsWhereDocumented(namespaceOf(core_.networkNamespacePath()));
    // Made by the command thread: in its network, the user's.
    EXPECT_EQ(networksOf("UpdateManager"),
              std::vector<ino_t>{namespaceOf(core_.networkNamespacePath())});

    // However the task ends, the manager's thread goes once it is reaped.
    EXPECT_TRUE(
        waitUntil([&] { return networksOf("UpdateManager").empty(); }, std::chrono::minutes(3)));
    EXPECT_TRUE(networksOf("UpdateTaskIB1").empty());
}

TEST_F(StartUpTest, ARestartKeepsWhatAControllerSetAndRoutesBeforeItServes)
{
    startAndConnect();
    const Lines sets = {"SET /MANAGEMENT/ETHERNET/UP1.Text=Uplink A",
                        "SET /SYS/HSMB/FANCONTROL.AutoFanControlDisabled=true",
                        "SET /SYS/HSMB/FANCONTROL.Fan2Pwm=200",
                        "SET /MANAGEMENT/NETWORK.HostName=studio-1"};
    Lines answers;
    for (const std::string& line : sets) {
        answers.push_back(client_->ask(line));
        EXPECT_EQ(answers.back().compare(0, 3, "pw "), 0) << answers.back();
    }
    EXPECT_EQ(client_->ask("CALL /MEDIA/XP/VIDEO:switch(I1:O2)"), "mO /MEDIA/XP/VIDEO:switch=OK");
    EXPECT_EQ(client_->ask("CALL /MEDIA/XP/AUDIO:switch(I1:O3)"), "mO /MEDIA/XP/AUDIO:switch=OK");
    auto connections = [this] {
        return Lines{client_->ask("GET /MEDIA/XP/VIDEO.DestinationConnectionStatus"),
                     client_->ask("GET /MEDIA/XP/AUDIO.DestinationConnectionStatus")};
    };
    const Lines routed = connections();

    client_.reset();
    ASSERT_EQ(core_.terminate(), 0) << core_.output();
    ASSERT_TRUE(core_.start());
    ASSERT_TRUE(core_.waitForPort()) << core_.output();
    // Before any client: the chips already switch output 2 (lanes 0x16 and
    // 0x17) from input 1.
    for (const char* chip : {"spidev3.0", "spidev3.1"}) {
        EXPECT_EQ(chassis().send(std::string("peek ") + chip + " 0317"), "ok 2E") << chip;
    }
    client_ = std::make_unique<Bx3Client>(core_.connect());
    ASSERT_TRUE(client_->isConnected());
    for (size_t i = 0; i < sets.size(); ++i) {
        const std::string get = "GET " + sets[i].substr(4, sets[i].find('=') - 4);
        EXPECT_EQ(client_->ask(get), answers[i]) << get;
    }
    EXPECT_EQ(connections(), routed);
    EXPECT_EQ(core_.readFile("/mnt/config/hostname"), "studio-1\n");
}

// A boot failure: the daemon logs it, tears down what the set-up built and
// ends with status 0 without ever serving.
struct BootFailure
{
    const char* name;
    // For "<sandbox>/sim/startup.commands"; none for the database's case.
    const char* fault;
    const char* message;
    // How often the message is logged.
    int times;
    // Whether the boards' slots were powered before it.
    bool powered;
};

class BootFailureTest : public StartUpTest, public ::testing::WithParamInterface<BootFailure>
{
};

TEST_P(BootFailureTest, IsLoggedAndEndsTheDaemonWithoutService)
{
    const BootFailure& failure = GetParam();
    if (failure.fault != nullptr) {
        beforeStart(std::string("fault ") + failure.fault);
    } else {
        ASSERT_TRUE(makeEdidTableUnreadable(core_.databasePath()));
    }
    ASSERT_TRUE(core_.start());

    // The application was destroyed without a crash.
    EXPECT_EQ(core_.waitForExit(CoreProcess::kStartPatienceMs), 0) << core_.output();
    EXPECT_EQ(core_.countLogged(failure.message), failure.times);
    const Lines fatal = core_.logLines();
    EXPECT_EQ(std::count_if(fatal.begin(), fatal.end(),
                            [](const std::string& line) {
                                return line.find("4;") != std::string::npos &&
                                       line.find("BOOT: ") != std::string::npos;
                            }),
              failure.times);
    EXPECT_EQ(core_.countLogged("Crash"), 0);
    EXPECT_FALSE(core_.waitForPort(CoreProcess::kBx3Port, 500));
    EXPECT_EQ(
        occurrencesOf(transactions("ioctl /dev/zarngpio"), "ioctl /dev/zarngpio 0000029D = 1"),
        failure.powered ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Core, BootFailureTest,
    ::testing::Values(
        BootFailure{"I2cBus", "/dev/i2c-2 missing", "4;HW;0x00000000;BOOT: Cannot open I2C device",
                    1, false},
        BootFailure{"SpiBus0", "/dev/spidev3.0 missing",
                    "4;HW;0x00000000;BOOT: Cannot open SPI device /dev/spidev3.0", 1, false},
        BootFailure{"SpiBus1", "/dev/spidev3.1 missing",
                    "4;HW;0x00000000;BOOT: Cannot open SPI device /dev/spidev3.1", 1, false},
        BootFailure{"SpiBus2", "/dev/spidev3.2 missing",
                    "4;HW;0x00000000;BOOT: Cannot open SPI glitch device /dev/spidev3.2", 1, false},
        BootFailure{"GpioExpander", "i2c-2:20 nack",
                    "4;HW;0x00000000;BOOT: Cannot init GPIO expander", 1, false},
        BootFailure{"EdidManagement", nullptr, "BOOT: Failed to init EdidManagement", 2, true}),
    [](const ::testing::TestParamInfo<BootFailure>& param) { return param.param.name; });

TEST_F(StartUpTest, AMissingSpiNodeStopsTheBusesAtIt)
{
    beforeStart("fault /dev/spidev3.1 missing");
    ASSERT_TRUE(core_.start());
    EXPECT_EQ(core_.waitForExit(CoreProcess::kStartPatienceMs), 0) << core_.output();

    const Lines opened = transactions("open /dev/spidev3.");
    EXPECT_EQ(opened, (Lines{"open /dev/spidev3.0", "open /dev/spidev3.1 ERROR"}));
}

TEST_F(StartUpTest, TheEdidFailureIsLoggedWithItsCodeAndThenWithout)
{
    ASSERT_TRUE(makeEdidTableUnreadable(core_.databasePath()));
    ASSERT_TRUE(core_.start());
    EXPECT_EQ(core_.waitForExit(CoreProcess::kStartPatienceMs), 0) << core_.output();

    const Lines log = core_.logLines();
    const size_t withCode = firstHolding(log, "4;SW;0x");
    ASSERT_LT(withCode, log.size());
    EXPECT_EQ(log[withCode].find("4;SW;0x00000000;"), std::string::npos) << log[withCode];
    EXPECT_LT(withCode, firstHolding(log, "4;SW;0x00000000;BOOT: Failed to init EdidManagement"));
}

// What the set-up does without a chip that is not needed to serve.
TEST_F(StartUpTest, WithoutTheIdentityEepromTheDaemonServesWithoutUid)
{
    beforeStart("fault i2c-2:50 missing");
    startAndConnect();

    const Lines management = childNames(client_->request("GET /MANAGEMENT"), "/MANAGEMENT");
    EXPECT_EQ(occurrencesOf(management, "UID"), 0u);
    EXPECT_EQ(occurrencesOf(management, "ETHERNET"), 1u);
}

TEST_F(StartUpTest, WithoutTheSmiBusEveryEthernetPortReadsDown)
{
    beforeStart("fault /dev/smi missing");
    startAndConnect();

    const Lines ports =
        childNames(client_->request("GET /MANAGEMENT/ETHERNET"), "/MANAGEMENT/ETHERNET");
    EXPECT_EQ(ports.size(), 26u);
    for (const std::string& port : ports) {
        const std::string link =
            valueOf(client_->ask("GET /MANAGEMENT/ETHERNET/" + port + ".Link"));
        EXPECT_TRUE(link == "false" || link == "Down") << port << ": " << link;
    }
}

TEST_F(StartUpTest, WithoutTheMotherboardMonitorTheFansReadAsAnError)
{
    beforeStart("fault i2c-2:2E missing");
    startAndConnect();

    EXPECT_TRUE(waitFor("GET /SYS/HSMB/HEALTH.FanState", "pr /SYS/HSMB/HEALTH.FanState=Error"));
}

}  // namespace
