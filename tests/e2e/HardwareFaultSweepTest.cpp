// Every request whose effect reaches the hardware, under every fault the
// chassis can put on the bus, chip or board behind it: the request answers
// an error, or what it reports is true. Each case is one daemon on one
// chassis, whose requests run in turn under each fault: the fault is set,
// the request answers, a read shows what the hardware carries, the fault is
// cleared, and the same request then works. An output that no request sets
// (the live LED's tick) has a row without a request: its fault is logged
// when it starts and when it ends.
#include "DaemonSession.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kAvOverIpServer = "avx";
// The sandbox's network service, which "systemctl restart network" runs:
// the test puts a failing one in its place.
constexpr const char* kNetworkService = "network-service";
// A seated board's switch of the control socket ("board IB1 dead"): the
// fault's kind is the level it is set to, "0" clears it.
constexpr const char* kBoardSwitch = "board ";

// One fault of the chassis's table ("fault <target> <kind>").
struct Fault
{
    const char* target;
    const char* kind;
    // What the request does under it.
    enum Outcome {
        // It answers the request's error; the read shows the state before
        // it, or what the hardware still carries of that.
        refused,
        // The hardware takes the change all the same: the fault is on a
        // transfer the change does not depend on.
        taken,
        // The request only stores a setting, which a periodic task applies
        // and logs as failing (the request's `logged` text).
        logged,
        // As refused, and the unit stays hung when the fault is cleared:
        // the request is still refused then.
        wedges,
        // The request answers as without the fault; its effect reaches the
        // hardware once the fault is cleared (the read then shows it,
        // before the request is asked again).
        deferred,
    } outcome;
    // A control command sent once the fault is set ("" for none).
    const char* then = "";
    // A BX3 request asked once it is cleared ("" for none).
    const char* revive = "";
};

// A BX3 read and the answer it must reach, after the lines that bring it.
struct Ready
{
    std::string read;
    std::string answer;
    std::vector<std::string> first = {};
};

// A request and what it answers and shows, with and without a fault.
struct Request
{
    const char* name;
    // Run before each fault, so that every fault starts from one state.
    std::vector<const char*> before;
    const char* request;
    // The answer under a refusing fault, and without a fault.
    const char* refusedAnswer;
    const char* answer;
    // A read of the effect ("" for none): what it begins with while the
    // request was refused, and once it worked.
    const char* read;
    const char* unchanged;
    const char* changed;
    // The log lines of a setting applied later: under its fault, and once
    // it is applied again.
    struct
    {
        const char* failing;
        const char* again;
    } logged;
    std::vector<Fault> faults;
    // Asked before each read: what brings the effect into view.
    std::vector<const char*> refresh = {};
    // The reads' answers are whole lines, not their beginnings.
    bool wholeRead = false;
    // Reached after the lines before (a board back in operation).
    std::vector<Ready> settle = {};
};

struct Chassis
{
    const char* name;
    // The kernel command line the daemon reads ("" for the sandbox's, which
    // keeps the serial line as the console).
    const char* kernelCommandLine;
    // Control socket commands before the requests (boards to seat).
    std::vector<std::string> setUp;
    // BX3 reads and the answer each must reach before the requests.
    std::vector<Ready> ready;
    // BX3 requests once it is, before the requests (what they use).
    std::vector<const char*> once;
    std::vector<Request> requests;
    // The daemon build, and whether it reaches the boards at its table's
    // own addresses (no "--boardemu").
    const char* program = ZARN_CORE_PATH;
    bool tableAddresses = false;
};

std::ostream& operator<<(std::ostream& out, const Chassis& c)
{
    return out << c.name;
}

class HardwareFaultSweep : public DaemonSession, public ::testing::WithParamInterface<Chassis>
{
protected:
    HardwareFaultSweep() : DaemonSession(GetParam().program) {}

    // The BX3 line's answer; a failure names the row.
    void expectBeginsWith(const std::string& got, const std::string& expected,
                          const std::string& row)
    {
        EXPECT_EQ(got.compare(0, expected.size(), expected), 0)
            << row << ": expected \"" << expected << "\", got \"" << got << "\"";
    }

    // The read's answer, within the patience: some effects show once the
    // hardware answered.
    void expectReads(const Request& request, const std::string& expected, const std::string& row)
    {
        const bool whole = request.wholeRead;
        EXPECT_TRUE(awaitValue(
            "\"" + expected + "\" to \"" + request.read + "\"",
            [&] {
                for (const char* line : request.refresh) {
                    client_->ask(line);
                }
                return client_->ask(request.read);
            },
            [&](const std::string& got) {
                return whole ? got == expected : got.compare(0, expected.size(), expected) == 0;
            },
            kPatienceMs))
            << row;
    }

    // Until the read answers, after the lines that bring it.
    ::testing::AssertionResult reach(const Ready& ready)
    {
        return awaitValue(
            "\"" + ready.answer + "\" to \"" + ready.read + "\"",
            [&] {
                for (const std::string& line : ready.first) {
                    client_->ask(line);
                }
                return client_->ask(ready.read);
            },
            [&](const std::string& got) { return got == ready.answer; }, kPatienceMs);
    }

    // A request that makes the state a row starts from.
    void askAccepted(const char* line, const std::string& row)
    {
        const std::string answer = client_->ask(line);
        ASSERT_TRUE(answer.compare(0, 2, "pw") == 0 || answer.compare(0, 2, "mO") == 0)
            << row << ": " << line << " answered " << answer;
    }

    void prepare(const Request& request, const std::string& row)
    {
        for (const char* line : request.before) {
            ASSERT_NO_FATAL_FAILURE(askAccepted(line, row));
        }
        for (const Ready& ready : request.settle) {
            ASSERT_TRUE(reach(ready)) << row;
        }
    }

    // The AV-over-IP server's faults are a command of its own, a board's
    // switches are set to a level.
    static std::string faultCommand(const Fault& fault, const std::string& kind)
    {
        const std::string target = fault.target;
        if (target == kAvOverIpServer) {
            return "avx fault " + kind;
        }
        if (target.compare(0, std::strlen(kBoardSwitch), kBoardSwitch) == 0) {
            return target + " " + (kind == "none" ? "0" : kind);
        }
        return "fault " + target + " " + kind;
    }

    // The network service fails at once, changing nothing, until "none"
    // puts the sandbox's own back.
    void setNetworkServiceFault(const std::string& kind, const std::string& row)
    {
        const std::string service = core_.sandbox() + "/sim/network-service";
        if (kind == "none") {
            std::filesystem::rename(service + ".kept", service);
            return;
        }
        ASSERT_EQ(kind, "error") << row;
        std::filesystem::rename(service, service + ".kept");
        std::ofstream(service) << "exit 1\n";
    }

    void setFault(const Fault& fault, const std::string& kind, const std::string& row)
    {
        if (std::string(fault.target) == kNetworkService) {
            ASSERT_NO_FATAL_FAILURE(setNetworkServiceFault(kind, row));
            return;
        }
        ASSERT_EQ(chassis().send(faultCommand(fault, kind)), "ok") << row;
        if (kind != "none" && *fault.then != '\0') {
            ASSERT_EQ(chassis().send(fault.then), "ok") << row;
        }
    }

    void ask(const Request& request, const std::string& expected, const std::string& row)
    {
        if (*request.request != '\0') {
            expectBeginsWith(client_->ask(request.request), expected, row);
        }
    }

    void sweep(const Request& request, const Fault& fault)
    {
        const std::string row =
            std::string(request.name) + " under " + fault.target + " " + fault.kind;
        ASSERT_NO_FATAL_FAILURE(prepare(request, row));
        const bool logged = fault.outcome == Fault::logged;
        const int failingBefore = logged ? core_.countLogged(request.logged.failing) : 0;
        const int againBefore = logged ? core_.countLogged(request.logged.again) : 0;
        ASSERT_NO_FATAL_FAILURE(setFault(fault, fault.kind, row));
        const bool refused = fault.outcome == Fault::refused || fault.outcome == Fault::wedges;
        ask(request, refused ? request.refusedAnswer : request.answer, row);
        if (*request.read != '\0' && fault.outcome != Fault::deferred) {
            expectReads(request, refused ? request.unchanged : request.changed, row);
        }
        if (logged) {
            EXPECT_TRUE(core_.awaitLogged(request.logged.failing, failingBefore + 1)) << row;
        }
        ASSERT_NO_FATAL_FAILURE(setFault(fault, "none", row));
        if (fault.outcome == Fault::deferred) {
            if (*fault.revive != '\0') {
                ASSERT_NO_FATAL_FAILURE(askAccepted(fault.revive, row));
            }
            for (const Ready& ready : request.settle) {
                ASSERT_TRUE(reach(ready)) << row;
            }
            expectReads(request, request.changed, row + ", cleared");
        }
        if (logged) {
            EXPECT_TRUE(core_.awaitLogged(request.logged.again, againBefore + 1)) << row;
        }
        if (fault.outcome == Fault::wedges) {
            ask(request, request.refusedAnswer, row + ", cleared");
            return;
        }
        ASSERT_NO_FATAL_FAILURE(prepare(request, row + ", cleared"));
        ask(request, request.answer, row + ", cleared");
        if (*request.read != '\0') {
            expectReads(request, request.changed, row + ", cleared");
        }
    }
};

TEST_P(HardwareFaultSweep, ARequestTheHardwareRefusesAnswersAnErrorOrReportsTheTruth)
{
    const Chassis& c = GetParam();
    if (*c.kernelCommandLine != '\0') {
        std::filesystem::create_directories(core_.sandbox() + "/proc");
        std::ofstream(core_.sandbox() + "/proc/cmdline") << c.kernelCommandLine << "\n";
    }
    if (c.tableAddresses) {
        ASSERT_TRUE(core_.startWith({"--usrif", CoreProcess::kInterface, "--dbpath",
                                     core_.databasePath(), "--ctrlns", core_.controlNamespace()}))
            << core_.output();
        ASSERT_TRUE(core_.waitForPort()) << core_.output();
        client_ = std::make_unique<Bx3Client>(core_.connect());
        ASSERT_TRUE(client_->isConnected());
    } else {
        ASSERT_NO_FATAL_FAILURE(startAndConnect());
    }
    for (const std::string& command : c.setUp) {
        ASSERT_EQ(chassis().send(command), "ok") << command;
    }
    for (const Ready& ready : c.ready) {
        ASSERT_TRUE(reach(ready));
    }
    for (const char* line : c.once) {
        ASSERT_NO_FATAL_FAILURE(askAccepted(line, c.name));
    }
    for (const Request& request : c.requests) {
        for (const Fault& fault : request.faults) {
            ASSERT_NO_FATAL_FAILURE(sweep(request, fault));
        }
    }
}

constexpr Fault::Outcome kRefused = Fault::refused;
constexpr Fault::Outcome kTaken = Fault::taken;
constexpr Fault::Outcome kLogged = Fault::logged;
constexpr Fault::Outcome kWedges = Fault::wedges;
constexpr Fault::Outcome kDeferred = Fault::deferred;

const char* const kVideoStatus = "GET /MEDIA/XP/VIDEO.DestinationConnectionStatus";
const char* const kAudioStatus = "GET /MEDIA/XP/AUDIO.DestinationConnectionStatus";

// The chips of the VIDEO layer, their glitch node and the update line. The
// chip's frame decides, not the glitch byte after it, whose failing node is
// logged.
const std::vector<Fault> kVideoFaults = {
    {"/dev/spidev3.0", "error", kRefused},  {"/dev/spidev3.0", "timeout", kRefused},
    {"/dev/spidev3.0", "nack", kRefused},   {"/dev/spidev3.1", "error", kRefused},
    {"/dev/spidev3.2", "error", kTaken},    {"/dev/zarngpio", "error", kRefused},
    {"/dev/zarngpio", "timeout", kRefused}, {"/dev/zarngpio", "nack", kRefused},
    {"/dev/zarngpio", "missing", kRefused},
};

// The SMI bus and switch 2 (0x08), behind which OB1 lies.
const std::vector<Fault> kAudioFaults = {
    {"/dev/smi", "error", kRefused},     {"smi:08", "nack", kRefused},
    {"smi:08", "timeout", kRefused},     {"switch:08:smi", "busy", kRefused},
    {"switch:08:atu", "busy", kRefused},
};

const Chassis kCrosspoints = {
    "Crosspoints",
    "",
    {},
    {},
    {"CALL /MEDIA/XP/VIDEO:switch(I4:O1)", "CALL /MEDIA/PRESET:create(P1,VIDEO)"},
    {
        {"VideoSwitch",
         {"CALL /MEDIA/XP/VIDEO:switch(0:O1)"},
         "CALL /MEDIA/XP/VIDEO:switch(I2:O1)",
         "mE /MEDIA/XP/VIDEO:switch %E010: Internal error",
         "mO /MEDIA/XP/VIDEO:switch=OK",
         kVideoStatus,
         "pr /MEDIA/XP/VIDEO.DestinationConnectionStatus=0;",
         "pr /MEDIA/XP/VIDEO.DestinationConnectionStatus=I2;",
         {},
         kVideoFaults},
        {"VideoMute",
         {"CALL /MEDIA/XP/VIDEO:unmuteDestination(O1)", "CALL /MEDIA/XP/VIDEO:switch(I3:O1)"},
         "CALL /MEDIA/XP/VIDEO:muteDestination(O1)",
         "mE /MEDIA/XP/VIDEO:muteDestination %E010: Internal error",
         "mO /MEDIA/XP/VIDEO:muteDestination=OK",
         "GET /MEDIA/XP/VIDEO.DestinationPortStatus",
         "pr /MEDIA/XP/VIDEO.DestinationPortStatus=T-;",
         "pr /MEDIA/XP/VIDEO.DestinationPortStatus=M-;",
         {},
         kVideoFaults},
        {"AudioSwitch",
         {"CALL /MEDIA/XP/AUDIO:switch(0:O1)"},
         "CALL /MEDIA/XP/AUDIO:switch(I5:O1)",
         "mE /MEDIA/XP/AUDIO:switch %E010: Internal error",
         "mO /MEDIA/XP/AUDIO:switch=OK",
         kAudioStatus,
         "pr /MEDIA/XP/AUDIO.DestinationConnectionStatus=0;",
         "pr /MEDIA/XP/AUDIO.DestinationConnectionStatus=I5;",
         {},
         kAudioFaults},
        {"AudioDisconnect",
         {"CALL /MEDIA/XP/AUDIO:switch(I5:O1)"},
         "CALL /MEDIA/XP/AUDIO:switch(0:O1)",
         "mE /MEDIA/XP/AUDIO:switch %E010: Internal error",
         "mO /MEDIA/XP/AUDIO:switch=OK",
         kAudioStatus,
         "pr /MEDIA/XP/AUDIO.DestinationConnectionStatus=I5;",
         "pr /MEDIA/XP/AUDIO.DestinationConnectionStatus=0;",
         {},
         kAudioFaults},
        // The fault lasts: the old source cannot be put back either.
        {"PresetLoad",
         {"CALL /MEDIA/XP/VIDEO:switch(I9:O1)"},
         "CALL /MEDIA/PRESET/P1:load()",
         "mE /MEDIA/PRESET/P1:load %E010: Internal error",
         "mO /MEDIA/PRESET/P1:load=Ok",
         kVideoStatus,
         "pr /MEDIA/XP/VIDEO.DestinationConnectionStatus=0;",
         "pr /MEDIA/XP/VIDEO.DestinationConnectionStatus=I4;",
         {},
         {{"/dev/spidev3.0", "error", kRefused}, {"/dev/zarngpio", "error", kRefused}}},
        // Last: an address table operation that never finishes hangs the
        // unit for good.
        {"AudioSwitchHung",
         {"CALL /MEDIA/XP/AUDIO:switch(0:O1)"},
         "CALL /MEDIA/XP/AUDIO:switch(I6:O1)",
         "mE /MEDIA/XP/AUDIO:switch %E010: Internal error",
         "mO /MEDIA/XP/AUDIO:switch=OK",
         kAudioStatus,
         "pr /MEDIA/XP/AUDIO.DestinationConnectionStatus=0;",
         "",
         {},
         {{"switch:08:atu", "stuck", kWedges}}},
    }};

const char* const kBrightness = "GET /SYS/CECU/LCD.Brightness";
const char* const kBacklight = "/sys/class/backlight/backlight/brightness";

// A sysfs file is opened for each write.
const std::vector<Fault> kBacklightFaults = {
    {kBacklight, "error", kRefused},
    {kBacklight, "timeout", kRefused},
    {kBacklight, "nack", kRefused},
    {kBacklight, "missing", kRefused},
};

// The beeper stays open from the start; a node gone since fails its writes.
const std::vector<Fault> kBeeperFaults = {
    {"/dev/input/event0", "error", kRefused},
    {"/dev/input/event0", "timeout", kRefused},
    {"/dev/input/event0", "nack", kRefused},
    {"/dev/input/event0", "missing", kRefused},
};

const std::vector<Fault> kClockFaults = {
    {"/dev/rtc0", "error", kRefused},
    {"/dev/rtc0", "timeout", kRefused},
    {"/dev/rtc0", "nack", kRefused},
    {"/dev/rtc0", "missing", kRefused},
};

// The motherboard's hardware monitor, which drives its three fans.
const std::vector<Fault> kHsmbMonitorFaults = {
    {"i2c-2:2E", "nack", kLogged},
    {"i2c-2:2E", "timeout", kLogged},
    {"i2c-2:2E", "error", kLogged},
    {"/dev/i2c-2", "error", kLogged},
};

const std::vector<Fault> kFrameLineFaults = {
    {"/dev/zarngpio", "error", kRefused},
    {"/dev/zarngpio", "timeout", kRefused},
    {"/dev/zarngpio", "nack", kRefused},
    {"/dev/zarngpio", "missing", kRefused},
};

const Chassis kPanelAndFrame = {
    "PanelAndFrame",
    "",
    {},
    {},
    {},
    {
        {"LcdBrightness",
         {"SET /SYS/CECU/LCD.Brightness=5"},
         "SET /SYS/CECU/LCD.Brightness=8",
         "pE /SYS/CECU/LCD.Brightness %E010: Internal error",
         "pw /SYS/CECU/LCD.Brightness=8",
         kBrightness,
         "pw /SYS/CECU/LCD.Brightness=5",
         "pw /SYS/CECU/LCD.Brightness=8",
         {},
         kBacklightFaults},
        {"LcdChangeBrightness",
         {"SET /SYS/CECU/LCD.Brightness=5"},
         "CALL /SYS/CECU/LCD:changeBrightness(2)",
         "mE /SYS/CECU/LCD:changeBrightness %E010: Internal error",
         "mO /SYS/CECU/LCD:changeBrightness=",
         kBrightness,
         "pw /SYS/CECU/LCD.Brightness=5",
         "pw /SYS/CECU/LCD.Brightness=7",
         {},
         kBacklightFaults},
        {"Beep",
         {},
         "CALL /SYS/CECU/BUZZER:beep()",
         "mE /SYS/CECU/BUZZER:beep %E010: Internal error",
         "mO /SYS/CECU/BUZZER:beep=",
         "",
         "",
         "",
         {},
         kBeeperFaults},
        {"SetTime",
         {},
         "CALL /MANAGEMENT/DATETIME:setTime(2025-02-05T15:21:16)",
         "mE /MANAGEMENT/DATETIME:setTime %E010: Internal error",
         "mO /MANAGEMENT/DATETIME:setTime=",
         "",
         "",
         "",
         {},
         kClockFaults},
        // The lines cannot be read back: they show what was asked.
        {"BootLine",
         {"SET /SYS/DEBUG.BootRs=true"},
         "SET /SYS/DEBUG.BootRs=false",
         "pE /SYS/DEBUG.BootRs %E010: Internal error",
         "pw /SYS/DEBUG.BootRs=false",
         "",
         "",
         "",
         {},
         kFrameLineFaults},
        {"EthernetBootLine",
         {"SET /SYS/DEBUG.BootEth=true"},
         "SET /SYS/DEBUG.BootEth=false",
         "pE /SYS/DEBUG.BootEth %E010: Internal error",
         "pw /SYS/DEBUG.BootEth=false",
         "",
         "",
         "",
         {},
         kFrameLineFaults},
        {"BoardPowerLine",
         {"SET /SYS/DEBUG.PowerEnable=false"},
         "SET /SYS/DEBUG.PowerEnable=true",
         "pE /SYS/DEBUG.PowerEnable %E010: Internal error",
         "pw /SYS/DEBUG.PowerEnable=true",
         "",
         "",
         "",
         {},
         kFrameLineFaults},
        // A duty is a setting, which the fan ticks apply each second: the
        // first one refused may be the duty before.
        {"FanDuty",
         {"SET /SYS/HSMB/FANCONTROL.AutoFanControlDisabled=true",
          "SET /SYS/HSMB/FANCONTROL.Fan1Pwm=100"},
         "SET /SYS/HSMB/FANCONTROL.Fan1Pwm=120",
         "",
         "pw /SYS/HSMB/FANCONTROL.Fan1Pwm=120",
         "GET /SYS/HSMB/FANCONTROL.Fan1Pwm",
         "",
         "pw /SYS/HSMB/FANCONTROL.Fan1Pwm=120",
         {"HSMB fan 1 does not take its duty", "HSMB fan 1 takes its duty 120 again"},
         kHsmbMonitorFaults},
    },
};

// The live LED's expander, and the sysfs LED it is mirrored into.
const char* const kLiveLedFile = "/sys/class/leds/live-v12/brightness";
const std::vector<Fault> kLiveLedExpanderFaults = {
    {"i2c-1:41", "nack", kLogged},
    {"i2c-1:41", "timeout", kLogged},
    {"i2c-1:41", "error", kLogged},
    {"/dev/i2c-1", "error", kLogged},
};
const std::vector<Fault> kLiveLedFileFaults = {
    {kLiveLedFile, "error", kLogged},
    {kLiveLedFile, "missing", kLogged},
};

// No request sets the live LED: its tick writes it every 2 s, and what the
// LED refuses is logged when that starts and when it ends.
const Chassis kLiveLed = {
    "LiveLed",
    "",
    {},
    {},
    {},
    {
        {"LiveLedExpander",
         {},
         "",
         "",
         "",
         "",
         "",
         "",
         {"I2C transaction failed for led", "The expander takes the live LED's writes again"},
         kLiveLedExpanderFaults},
        {"LiveLedFile",
         {},
         "",
         "",
         "",
         "",
         "",
         "",
         {"live-v12/brightness: cannot be written", "live-v12/brightness: written again"},
         kLiveLedFileFaults},
    },
};

// The user interface's settings: an apply restarts the network service,
// which may fail. The read is the address usr0 has.
const Chassis kUserNetwork = {
    "UserNetwork",
    "",
    {},
    {},
    {"SET /MANAGEMENT/NETWORK.DhcpEnabled=false",
     "SET /MANAGEMENT/NETWORK.StaticNetworkMask=255.255.255.0",
     "SET /MANAGEMENT/NETWORK.StaticGatewayAddress=192.168.0.1"},
    {
        {"NetworkApply",
         {"SET /MANAGEMENT/NETWORK.StaticIpAddress=192.168.0.50",
          "CALL /MANAGEMENT/NETWORK:applySettings()",
          "SET /MANAGEMENT/NETWORK.StaticIpAddress=192.168.0.51"},
         "CALL /MANAGEMENT/NETWORK:applySettings()",
         "mE /MANAGEMENT/NETWORK:applySettings %E010: Internal error",
         "mO /MANAGEMENT/NETWORK:applySettings=",
         "GET /MANAGEMENT/NETWORK.IpAddress",
         "pr /MANAGEMENT/NETWORK.IpAddress=192.168.0.50",
         "pr /MANAGEMENT/NETWORK.IpAddress=192.168.0.51",
         {},
         {{kNetworkService, "error", kRefused}},
         {},
         true},
    },
};

// Each edit starts from a board just booted, whose record the editor read.
const std::vector<const char*> kEditedName = {
    "SET /SYS/IB1.ResetPin=false", "SET /SYS/IB1.ResetPin=true", "CALL /SYS/IB1/FWP2:read()",
    "SET /SYS/IB1/FWP2.DeviceName=Swept"};

// The expander that holds the slots' reset lines: a refused pin reads as
// refused too.
const std::vector<Fault> kExpanderFaults = {
    {"i2c-2:20", "nack", kRefused},
    {"i2c-2:20", "timeout", kRefused},
    {"i2c-2:20", "error", kRefused},
    {"/dev/i2c-2", "error", kRefused},
};

// The production daemon writes a board's identity through its updater and
// drives the boards' lines; IB1's board answers at its table address.
const Chassis kProduction = {
    "Production",
    "",
    {"seat IB1 IB"},
    {{"GET /SYS/IB1/FWP2.SerialNumber",
      "pw /SYS/IB1/FWP2.SerialNumber=SIM-IB1",
      {"SET /SYS/IB1.ResetPin=true", "CALL /SYS/IB1/FWP2:read()"}}},
    {},
    {
        // The board says success and keeps the record without its name.
        {"IdentityWriteKeptOtherwise",
         kEditedName,
         "CALL /SYS/IB1/FWP2:writeUid()",
         "mE /SYS/IB1/FWP2:writeUid %E010: Internal error",
         "mO /SYS/IB1/FWP2:writeUid=",
         "GET /SYS/IB1/FWP2.DeviceName",
         "pw /SYS/IB1/FWP2.DeviceName=",
         "pw /SYS/IB1/FWP2.DeviceName=Swept",
         {},
         {{"board IB1 dropname", "1", kRefused}},
         {"CALL /SYS/IB1/FWP2:read()"},
         true},
        // Silent until it boots again: nothing is written.
        {"IdentityWriteDeadBoard",
         kEditedName,
         "CALL /SYS/IB1/FWP2:writeUid()",
         "mE /SYS/IB1/FWP2:writeUid %E010: Internal error",
         "mO /SYS/IB1/FWP2:writeUid=",
         "GET /SYS/IB1/FWP2.DeviceName",
         "pw /SYS/IB1/FWP2.DeviceName=No response",
         "pw /SYS/IB1/FWP2.DeviceName=Swept",
         {},
         {{"board IB1 dead", "1", kRefused}},
         {"CALL /SYS/IB1/FWP2:read()"},
         true},
        {"BoardsEthernetBootLine",
         {"SET /SYS.BootEthPin=true"},
         "SET /SYS.BootEthPin=false",
         "pE /SYS.BootEthPin %E010: Internal error",
         "pw /SYS.BootEthPin=false",
         "",
         "",
         "",
         {},
         kFrameLineFaults},
        // Last: IB1 stays held in reset.
        {"SlotResetLine",
         {"SET /SYS/IB1.ResetPin=true"},
         "SET /SYS/IB1.ResetPin=false",
         "pE /SYS/IB1.ResetPin %E010: Internal error",
         "pw /SYS/IB1.ResetPin=false",
         "GET /SYS/IB1.ResetPin",
         "pE /SYS/IB1.ResetPin %E010: Internal error",
         "pw /SYS/IB1.ResetPin=false",
         {},
         kExpanderFaults,
         {},
         true},
    },
    ZARN_CORE_PRODUCTION_PATH,
    true,
};

const char* const kCmdResult = "GET /SYS/OB3/AVXPORT1.CmdResult";

// An extender output board in OB3, whose chips are on the AV-over-IP
// server.
const Chassis kExtender = {
    "Extender",
    "",
    {"seat OB3 OB ZARN-VYR-4OB 2401-0301 73418806 v1.4.0b17"},
    // The remote chip too: its settings are pulled once it is seen, and a
    // fault then would keep it from being connected.
    {{"GET /SYS/OB3/AVXPORT1.Connected", "pr /SYS/OB3/AVXPORT1.Connected=true"},
     {"GET /SYS/OB3/AVXPORT1.RemoteConnected", "pr /SYS/OB3/AVXPORT1.RemoteConnected=true"}},
    {},
    {
        // The methods answer at once; CmdResult tells how the chip
        // answered.
        {"ChipSetProperty",
         {},
         "CALL /SYS/OB3/AVXPORT1:setProperty(a,b)",
         "mO /SYS/OB3/AVXPORT1:setProperty=",
         "mO /SYS/OB3/AVXPORT1:setProperty=",
         kCmdResult,
         "pr /SYS/OB3/AVXPORT1.CmdResult=set local fail a -> b",
         "pr /SYS/OB3/AVXPORT1.CmdResult=set local success a -> b",
         {},
         {{kAvOverIpServer, "error", kRefused}}},
        {"ChipSetRemoteProperty",
         {},
         "CALL /SYS/OB3/AVXPORT1:setRemoteProperty(a,b)",
         "mO /SYS/OB3/AVXPORT1:setRemoteProperty=",
         "mO /SYS/OB3/AVXPORT1:setRemoteProperty=",
         kCmdResult,
         "pr /SYS/OB3/AVXPORT1.CmdResult=set remote fail a -> b",
         "pr /SYS/OB3/AVXPORT1.CmdResult=set remote success a -> b",
         {},
         {{kAvOverIpServer, "error", kRefused}}},
    },
};

// A seated board that answers too late for the daemon's 5 s, or that
// cannot be reached again once its connection closed.
const std::vector<Fault> kBoardLinkFaults = {
    {"board IB1 slow", "6000", kRefused},
    {"board IB1 refuse", "1", kRefused, "board IB1 close"},
};
// Silent until it boots again: each row's reset brings it back.
const std::vector<Fault> kDeadBoard = {{"board IB1 dead", "1", kRefused}};
const std::vector<const char*> kResetBoard = {"CALL /SYS/IB1:reset()"};
const std::vector<Ready> kBoardOperational = {
    {"GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"}};

// The board's port 1 with F48 (all of HDMI's timings, 1080p60 first),
// not F2 (848x480p60 alone).
const char* const kF48OnE1 =
    "pw /SYS/IB1/MNT/EDID/E/E1.Data=00FFFFFFFFFFFF000B1200000000000000140104820000780FEE91A354"
    "4C99260F5054FFFF80614081C081008180818FA940D1C0D100023A801871382D40582C4500";

// A request to IB1, once it is operational, without a read.
Request onBoard(const char* name, std::vector<const char*> before, const char* request,
                const char* refused, const char* answer, std::vector<Fault> faults)
{
    Request row = {name, std::move(before), request, refused, answer, "", "", "", {}, {}};
    row.faults = std::move(faults);
    row.settle = kBoardOperational;
    return row;
}

// A request through IB1's mounted tree, under the faults of its link or
// with the board dead.
Request mounted(const char* name, const char* request, const char* refused, const char* answer,
                bool dead)
{
    return onBoard(name, dead ? kResetBoard : std::vector<const char*>{}, request, refused, answer,
                   dead ? kDeadBoard : kBoardLinkFaults);
}

// A switch of IB1's port 1 from F2 to F48 while the board is out of reach:
// it gets the EDID when it is initialised again, so the status shows what
// the port emulates once it is back.
Request edidSwitch(const char* name, std::vector<const char*> before, Fault fault)
{
    before.push_back("CALL /EDID:switch(F2:E1)");
    Request row = onBoard(name, std::move(before), "CALL /EDID:switch(F48:E1)", "",
                          "mO /EDID:switch=", {fault});
    row.read = "GET /SYS/IB1/MNT/EDID/E/E1.Data";
    row.changed = kF48OnE1;
    return row;
}

const char* const kMountedGet = "GET /SYS/IB1/MNT/MEDIA/VIDEO/I1.HdcpSupport";
const char* const kMountedPropertyRefused = "pE /SYS/IB1/MNT/MEDIA/VIDEO/I1.HdcpSupport %E";
const char* const kMountedGetAnswer = "pw /SYS/IB1/MNT/MEDIA/VIDEO/I1.HdcpSupport=";
const char* const kMountedSet = "SET /SYS/IB1/MNT/MEDIA/VIDEO/I1.HdcpSupport=false";
const char* const kMountedSetAnswer = "pw /SYS/IB1/MNT/MEDIA/VIDEO/I1.HdcpSupport=false";
const char* const kMountedCall = "CALL /SYS/IB1/MNT/EDID/E/E1:setDisplayId()";
const char* const kMountedCallRefused = "mE /SYS/IB1/MNT/EDID/E/E1:setDisplayId %E";
const char* const kMountedCallAnswer = "mO /SYS/IB1/MNT/EDID/E/E1:setDisplayId=";

// An input board in IB1: requests through its mounted tree.
const Chassis kMountedBoard = {
    "MountedBoard",
    "",
    {"seat IB1 IB"},
    {kBoardOperational.front()},
    {},
    {
        mounted("MountedGet", kMountedGet, kMountedPropertyRefused, kMountedGetAnswer, false),
        mounted("MountedGetDeadBoard", kMountedGet, kMountedPropertyRefused, kMountedGetAnswer,
                true),
        mounted("MountedSet", kMountedSet, kMountedPropertyRefused, kMountedSetAnswer, false),
        mounted("MountedSetDeadBoard", kMountedSet, kMountedPropertyRefused, kMountedSetAnswer,
                true),
        mounted("MountedCall", kMountedCall, kMountedCallRefused, kMountedCallAnswer, false),
        mounted("MountedCallDeadBoard", kMountedCall, kMountedCallRefused, kMountedCallAnswer,
                true),
    },
};

// An input board in IB1: the EDID pushed to it and its reset.
const Chassis kBoardPushes = {
    "BoardPushes",
    "",
    {"seat IB1 IB"},
    {kBoardOperational.front()},
    {},
    {
        edidSwitch("EdidSwitch", {}, {"board IB1 refuse", "1", kDeferred, "board IB1 close"}),
        edidSwitch("EdidSwitchDeadBoard", kResetBoard,
                   {"board IB1 dead", "1", kDeferred, "", "CALL /SYS/IB1:reset()"}),
        // A pulse the line does not take resets nothing.
        onBoard("BoardResetLine", {}, "CALL /SYS/IB1:reset()",
                "mE /SYS/IB1:reset %E010: Internal error", "mO /SYS/IB1:reset=", kExpanderFaults),
        // The pulse is given; the board's status tells that it stays silent.
        onBoard("BoardResetDeadBoard", kResetBoard, "CALL /SYS/IB1:reset()", "",
                "mO /SYS/IB1:reset=", {{"board IB1 dead", "1", kTaken}}),
        // Last: the board stays held in reset.
        onBoard("DebugResetLine", {"SET /SYS/IB1/DEBUG.setReset=true"},
                "SET /SYS/IB1/DEBUG.setReset=false",
                "pE /SYS/IB1/DEBUG.setReset %E010: Internal error",
                "pw /SYS/IB1/DEBUG.setReset=false", kExpanderFaults),
    },
};

const char* const kSerialLine = "/dev/ttymxc0";

// Every fault fails setting the line, a node gone since the start too.
const std::vector<Fault> kSerialLineFaults = {
    {kSerialLine, "error", kRefused},
    {kSerialLine, "timeout", kRefused},
    {kSerialLine, "nack", kRefused},
    {kSerialLine, "missing", kRefused},
};

// The serial line is a control port, not the console.
const Chassis kSerialControl = {
    "SerialControl",
    "root=/dev/mmcblk0p2 console rootwait",
    {},
    {},
    {},
    {
        {"Baudrate",
         {"SET /MANAGEMENT/SERIAL.Baudrate=115200"},
         "SET /MANAGEMENT/SERIAL.Baudrate=9600",
         "pE /MANAGEMENT/SERIAL.Baudrate %E010: Internal error",
         "pw /MANAGEMENT/SERIAL.Baudrate=9600",
         "GET /MANAGEMENT/SERIAL.Baudrate",
         "pw /MANAGEMENT/SERIAL.Baudrate=115200",
         "pw /MANAGEMENT/SERIAL.Baudrate=9600",
         {},
         kSerialLineFaults},
        {"Parity",
         {"SET /MANAGEMENT/SERIAL.Parity=None"},
         "SET /MANAGEMENT/SERIAL.Parity=Even",
         "pE /MANAGEMENT/SERIAL.Parity %E010: Internal error",
         "pw /MANAGEMENT/SERIAL.Parity=Even",
         "GET /MANAGEMENT/SERIAL.Parity",
         "pw /MANAGEMENT/SERIAL.Parity=None",
         "pw /MANAGEMENT/SERIAL.Parity=Even",
         {},
         kSerialLineFaults},
        {"FactoryDefault",
         {"SET /MANAGEMENT/SERIAL.Baudrate=9600"},
         "CALL /MANAGEMENT/SERIAL:factoryDefault()",
         "mE /MANAGEMENT/SERIAL:factoryDefault %E010: Internal error",
         "mO /MANAGEMENT/SERIAL:factoryDefault=",
         "GET /MANAGEMENT/SERIAL.Baudrate",
         "pw /MANAGEMENT/SERIAL.Baudrate=9600",
         "pw /MANAGEMENT/SERIAL.Baudrate=115200",
         {},
         kSerialLineFaults},
    },
};

const Chassis kChassis[] = {kCrosspoints, kPanelAndFrame, kLiveLed,      kUserNetwork, kProduction,
                            kExtender,    kSerialControl, kMountedBoard, kBoardPushes};

std::string chassisName(const ::testing::TestParamInfo<Chassis>& param)
{
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Chassis, HardwareFaultSweep, ::testing::ValuesIn(kChassis), chassisName);

}  // namespace
