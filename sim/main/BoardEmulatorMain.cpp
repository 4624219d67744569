// Runs one emulated I/O board by hand and prints every line it receives.
//
//   board-emulator <IB|OB|LS> [--slot N] [--address A] [--port P] [--netns FILE]
//
// Without --netns only a loopback address may be served: board addresses
// (172.16.x.y) exist only in a network namespace made for them. Commands on
// standard input, one per line:
//
//   set <node> <property> <value>    change a value (CHG to the subscribers)
//   send <text>                      write the text and CR LF to every client
//   close                            close every connection
//   fault <name> <value>             silent, error, cut, blocks, notify,
//                                    refuse, closeafter (0 or empty: off)
//   quit
#include "sim/BoardEmulator.h"

#include <arpa/inet.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Returns the exit status for bad arguments, 2, which a caller can tell from the 1 of a board that
// failed to start.
int usage()
{
    std::fprintf(stderr,
                 "usage: board-emulator <IB|OB|LS> [--slot N] [--address A] [--port P] "
                 "[--netns FILE]\n");
    return 2;
}

bool isLoopback(const std::string& address)
{
    in_addr parsed{};
    return inet_pton(AF_INET, address.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

void applyFault(sim::BoardEmulator& board, const std::string& name, const std::string& value)
{
    // Starts from the faults now set, so one command changes one of them and the others stay in
    // force.
    sim::BoardEmulator::Faults faults = board.getFaults();
    // Text without leading digits, and an empty value, convert to 0, which is how a numeric fault
    // is turned off. "notify" takes the text itself instead.
    const unsigned long number = std::strtoul(value.c_str(), nullptr, 10);
    if (name == "silent") {
        faults.silent = number != 0;
    } else if (name == "error") {
        faults.errorCode = static_cast<unsigned int>(number);
    } else if (name == "cut") {
        faults.cutAt = number;
    } else if (name == "blocks") {
        faults.linesPerBlock = static_cast<unsigned int>(number);
    } else if (name == "notify") {
        faults.notificationInBlock = value;
    } else if (name == "refuse") {
        faults.refuseConnections = number != 0;
    } else if (name == "closeafter") {
        faults.closeAfter = number;
    } else {
        std::printf("unknown fault %s\n", name.c_str());
        // Leaves before setFaults, so a mistyped name changes nothing.
        return;
    }
    board.setFaults(faults);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return usage();
    }
    // Writing to a peer that has closed its connection then fails with an error instead of ending
    // the program.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string kind = argv[1];
    // IB is preset, so the last branch below only has to reject unknown kinds.
    sim::BoardEmulator::Kind boardKind = sim::BoardEmulator::Kind::IB;
    if (kind == "OB") {
        boardKind = sim::BoardEmulator::Kind::OB;
    } else if (kind == "LS") {
        boardKind = sim::BoardEmulator::Kind::LS;
    } else if (kind != "IB") {
        return usage();
    }
    unsigned int slot = 1;
    std::string address = "127.0.0.1";
    unsigned long port = sim::BoardEmulator::kBoardPort;
    std::string netns;
    // Options are read as name and value pairs from the third argument on. A name without a value
    // is not reached here; the count check after the loop catches it.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--slot") {
            slot = static_cast<unsigned int>(std::strtoul(argv[i + 1], nullptr, 10));
        } else if (option == "--address") {
            address = argv[i + 1];
        } else if (option == "--port") {
            port = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (option == "--netns") {
            netns = argv[i + 1];
        } else {
            return usage();
        }
    }
    // Program, kind and whole pairs make an even argc: "IB --port 7000" gives 4, while "IB --port"
    // gives 3 and is refused. The port is checked while still wide, because narrowing to 16 bits
    // would turn 65616 into 80. Text that is no number gives 0 and fails too.
    if (argc % 2 != 0 || port == 0 || port > 65535) {
        return usage();
    }
    if (netns.empty() && !isLoopback(address)) {
        std::fprintf(stderr, "board-emulator: %s is no loopback address; give --netns\n",
                     address.c_str());
        return 2;
    }
    sim::BoardEmulator board(boardKind, slot, address, netns, static_cast<unsigned short>(port));
    // Set before start, so that the observer is in place when the first line arrives.
    board.setLineObserver([](const std::string& line) { std::printf("> %s\n", line.c_str()); });
    if (!board.start()) {
        std::fprintf(stderr, "board-emulator: cannot serve %s:%lu: %s\n", address.c_str(), port,
                     std::strerror(errno));
        return 1;
    }
    std::printf("%s%u serving %s:%lu\n", sim::BoardEmulator::kindName(boardKind), slot,
                address.c_str(), port);
    // Output to a pipe is buffered in blocks; without the flush a script waiting for this line
    // would not see it yet.
    std::fflush(stdout);
    // The end of input leaves the loop just as "quit" does, so both reach stop below.
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string rest;
        // Only the blanks before the rest are skipped; those inside it are kept, so "send a  b"
        // sends both spaces.
        std::getline(words >> std::ws, rest);
        if (command == "quit") {
            break;
        } else if (command == "set") {
            std::istringstream parts(rest);
            std::string node;
            std::string property;
            std::string value;
            parts >> node >> property;
            // The value is the remainder of the line and may hold spaces: "set n p two words" sets
            // "two words". With nothing after the property it stays empty.
            std::getline(parts >> std::ws, value);
            board.setValue(node, property, value);
        } else if (command == "send") {
            board.send(rest + "\r\n");
        } else if (command == "close") {
            board.closeConnections();
        } else if (command == "fault") {
            std::istringstream parts(rest);
            std::string name;
            std::string value;
            parts >> name;
            // For "fault cut 40" the name is "cut" and the value "40"; "fault cut" alone passes an
            // empty value, which clears it.
            std::getline(parts >> std::ws, value);
            applyFault(board, name, value);
        } else if (!command.empty()) {
            std::printf("unknown command %s\n", command.c_str());
        }
        std::fflush(stdout);
    }
    board.stop();
    return 0;
}
