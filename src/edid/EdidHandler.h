#pragma once

#include "boards/EdidHandlerInterface.h"
#include "edid/EdidStorageWriteInterface.h"
#include "edid/RandomAccessEdidStorage.h"
#include "runtime/Mutex.h"

#include <string>

class Board;
class BoardManager;
class Log;

// The bridge between the emulated EDIDs and the input boards. Every image
// stored for an input port is kept and pushed to the input board that
// carries the port (the port's group of four on the n-th input board,
// whatever other boards the frame's table holds) as SET Data and CALL
// setDisplayId of /EDID/E/E1-E4, when that board is Initializing or
// Operational; a board that comes up later fetches the kept images. Sink
// EDIDs that output boards learn come in as text and go, once they prove to
// be images, to the dynamic EDIDs of the EDID management.
//
// The lock guards the kept images; every text is made from them under it,
// so a text is never half old, half new. Sending goes through the board's
// own lock, taken after this one.
class EdidHandler : public EdidStorageWriteInterface, public EdidHandlerInterface
{
public:
    static constexpr unsigned kPortCount = 24;
    static constexpr unsigned kPortsPerBoard = 4;
    // Bytes 0-255 as text, and the DisplayID section (block bytes 1-126).
    static constexpr unsigned kEdidTextLength = 512;
    static constexpr unsigned kDisplayIdTextLength = 252;

    explicit EdidHandler(BoardManager* manager);
    ~EdidHandler() override;

    // Code 1 for a port beyond 24 and code 2 when no input board carries
    // the port; the image is kept in either case but the first.
    [[nodiscard]] ErrorCode store(unsigned portIndex, const Edid* edid) override;
    // Nobody is told of the writes here.
    void setCallbackInterface(EdidStorageWriteCallbackInterface*) override {}

    void getEmulatedEdid(unsigned int portIndex, char* out) override;
    void storeDynamicEdid(unsigned int dynamicIndex, const char* edidText,
                          const char* displayIdText) override;

    // The input board of a port, null when the frame has none.
    Board* findInputBoard(unsigned portIndex) const;

private:
    BoardManager* manager_;  // not owned
    Log* log_;               // the pool's
    Mutex mutex_{LockPlace::edidHandler};
    RandomAccessEdidStorage images_;
};
