#pragma once

// The places of the lock orders that cross classes and libraries, in the
// order in which a thread may take them (docs/architecture.md, "Threads and
// lock order"). A Mutex or RecursiveMutex made with a place may be taken
// only while every placed lock its thread holds stands at the same or an
// earlier place; LockCheck stops the process otherwise, naming both. Locks
// of one place (two boards' machines, two layers' crosspoints) are not
// ordered among themselves. Locks without a place are not compared: the
// tree's node and property locks nest by the tree, not by their kind.
enum class LockPlace : unsigned char {
    none,
    // A board's state machine: every event and state action holds it.
    boardMachine,
    // EDID management's recursive lock, then the "EdidStatus" property's.
    edidManagement,
    edidStatus,
    // A switch: roommgm_lock, then a physical crosspoint's mutex; a board
    // port configurator keeps its records under a mutex of its own after it.
    switching,
    crosspoint,
    portConfigurator,
    // The emulated EDIDs that the input boards fetch.
    edidHandler,
    // A health node's measurements; only a chip driver's lock comes after.
    measurement,
    // A crosspoint chip's driver, then its SPI controller.
    chipDriver,
    spiController,
    // A database connection: a transaction holds it.
    databaseConnection,
    // The update manager's tasks, then a board's link and its slot pin.
    updateManager,
    boardLink,
    boardPin,
    // The link reader's table of streams and a board stream's lock come
    // last: neither is held while a board is called.
    linkReaderQueue,
    boardStream,
};

// The name that a failed check gives the place: "the crosspoint's mutex".
const char* lockPlaceName(LockPlace place);
