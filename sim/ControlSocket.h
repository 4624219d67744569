#pragma once

#include "sim/SimChassis.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// A Unix stream socket in the sandbox ("<root>/sim/control.sock") through which
// a test outside the program changes the chassis while it runs. One command per
// line, one reply line each ("ok", "ok <value>" or "error <reason>"):
//
//   pin <bank> <pin> <0|1>               level the outside world puts on an input
//   reg <i2c-bus> <addr7> <reg> <value>   set a chip register (hex numbers)
//   reg <smi-bus> <device> <reg> <value>
//   peek <i2c-bus> <addr7> <reg>          read a chip register
//   peek <smi-bus> <device> <reg>
//   reg <spi-node> <address> <value>      a register of the SPI node's chip
//   peek <spi-node> <address>             (an M21148: page and register,
//                                         "0317"; "active <lane>" its active
//                                         configuration)
//   fault <target> <kind> [count]         kind: none nack timeout missing error
//                                         busy stuck
//   switch <addr> <device> <reg> [<value>]   a register inside the switch
//                                         model at an SMI address of /dev/smi
//   phy <addr> <phy> <page> <reg> [<value>]  a PHY register behind it
//   counter <addr> <port> <counter> [<value>]  a statistics counter
//   atu <addr>, vtu <addr>                the address and VLAN tables
//   avx ...                               the AV-over-IP server (AvOverIpServer::execute)
//   seat <slot> <IB|OB|LS>               a board of that kind into a slot ("IB1")
//   unseat <slot>                        the board out of it
//   board <slot> set <node> <prop> <value>  a value of the seated board's tree,
//                                         a CHG to the connections that opened it
//   board <slot> sink <port> <serial|none>  a new sink EDID on an output board's
//                                         /EDID/D/D<port> (Data, with its CHG)
//   board <slot> port <video|audio> <I|O><n> <state> <0|1> [<state> <0|1> ...]
//                                         what reaches a port of the board
//                                         (n counts on the board, from 1):
//                                         state signal, plug, audio (embedded
//                                         audio) or hdcp, the last two on
//                                         video only; its status node tells
//                                         of each as 1 or 0, with its CHG
//   board <slot> health <sensor> <reading>  a new reading of a health sensor
//                                         ("Temperature0", "Voltage2_3V3");
//                                         its text and states follow
//   board <slot> close                   the board closes its connections
//   board <slot> refuse 0|1              the board stops or resumes listening
//   board <slot> dead 0|1                the board is dead: silent until it
//                                         boots into its serial bootloader
//   board <slot> flash <address> <count>  up to 256 bytes of its flash ("ok 00 ...")
//   bootloader silent|paced|extended 0|1  the serial bootloader answers nothing,
//                                         runs at 115200 8E1, lists EXTENDED ERASE
//
// Each accepted command is logged as "control <command>".
class ControlSocket
{
public:
    explicit ControlSocket(SimChassis& chassis);
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    // Binds and starts serving; false when the socket cannot be made.
    bool start(const std::string& path);
    void stop();
    const std::string& getPath() const { return path_; }

    // One command line without its line end; the reply without its line end.
    std::string execute(const std::string& command);
    // Every line of a file as a command, in order (blank lines and lines
    // starting with "#" skipped): how a chassis is given its state before
    // the program touches it. The number of commands refused; a missing
    // file is none.
    int executeFile(const std::string& path);

    // "<root>/sim/startup.commands": run at every start of the program.
    static std::string startupPath(const SimChassis& chassis);

    // "<root>/sim/control.sock".
    static std::string defaultPath(const SimChassis& chassis);

private:
    // reg and peek on the chip of an SPI node; false when w is none of them.
    bool executeSpi(const std::vector<std::string>& w, std::string* reply);
    // The commands of the switch models; false when w is none of them.
    bool executeSwitch(const std::vector<std::string>& w, std::string* reply);
    // The "board" commands on a seated board's emulator.
    std::string executeBoard(const std::vector<std::string>& w);
    // The production switches of a board's updater; "" for another word.
    static std::string executeProductionSwitch(BoardEmulator& board, const std::string& word,
                                               bool on);
    std::string executeBootloader(const std::string& setting, bool on);
    void serve();
    void serveClient(int fd);

    SimChassis& chassis_;
    std::string path_;
    int listener_ = -1;
    int wake_ = -1;  // eventfd that ends the serving thread
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace sim
