#pragma once

#include "boards/BoardPortConfigInterface.h"
#include "routing/LayerType.h"
#include "routing/PortConfigInterface.h"
#include "routing/PortType.h"
#include "runtime/Mutex.h"
#include "runtime/String.h"

#include <string>
#include <utility>
#include <vector>

class Board;
class Log;

// What the video and audio configurators share: the test whether a board
// may be told anything, and the SET that tells it without waiting. Failures
// of the SETs are logged to the "PortConfig" log; nothing is retried.
//
// Threads: the protocol thread (switching), the board manager (a board's
// initialisation), the link reader (the boards' notifications) and the
// main thread (the start-up state) all call the configurators. Each keeps
// its records under its own lock, taken after the crosspoint's and never
// held while the crosspoint's is taken or a command is written.
class ZarnPortConfigurator : public PortConfigInterface, public BoardPortConfigInterface
{
public:
    // One SET the caller has made up its mind to send: property and value.
    using Setting = std::pair<std::string, std::string>;

    // Where a destination port lives: its board (null when none is
    // allowed to hear of it), its 0-based index there and its node path.
    struct Destination
    {
        Board* board = nullptr;
        unsigned short index = 0;
        std::string path;
    };

    ZarnPortConfigurator();

    // Only a board that is Initializing or Operational and has the port.
    static bool isAllowedToSend(Board* board, LayerType_t layer, PortType type,
                                unsigned short boardPortIndex);
    static bool isAllowedInState(unsigned char state);
    // The destination's board when it may be told, and its node path:
    // prefix and the index plus 1.
    static Destination findDestination(LayerType_t layer, unsigned short port, const char* prefix);

    // Returns at once; the answer is only logged.
    void sendBx3CommandAsync(Board* board, const std::string& nodePath, String property,
                             String value);
    void sendAll(Board* board, const std::string& nodePath, const std::vector<Setting>& settings);

    Log* getPortConfigLog() const { return log_; }

protected:
    // The subclass's records of what each port was told.
    Mutex recordsMutex_{LockPlace::portConfigurator};

private:
    Log* log_;  // the pool's, for the life of the process
};
