#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyBool.h"

#include <atomic>
#include <memory>

class ArgumentList;
class Board;

// /SYS/<board>/DEBUG, hidden from listings: the board's reset line by hand,
// the board's identity editor "FWP2" and a firmware update on request.
class BoardDebugNode : public Bx3Node
{
public:
    // false holds the board in reset (the board enters Debug), true lets it
    // go. Every set reaches the board, changed or not, and announces
    // nothing; a set the line refuses answers 10 and changes nothing.
    class PropertyReset : public PropertyBool
    {
    public:
        explicit PropertyReset(Board& board);
        [[nodiscard]] Bx3ErrorCodes_t getValue(bool* value) override;
        [[nodiscard]] Bx3ErrorCodes_t setValue(bool value) override;
        using PropertyBool::getValue;

    private:
        Board& board_;
        std::atomic<bool> value_{true};
    };

    static constexpr const char* kUpdateFirmwareManual =
        "[|,forceUpdate|,forceFwuUpdate] Starts the update of the board. forceUpdate ignores the "
        "firmware versions of the applications, forceFwuUpdate ignores the version for firmware "
        "updater.";

    // Drives the board's line high as an output, through the property.
    explicit BoardDebugNode(Board& board);
    ~BoardDebugNode() override;

private:
    // The options are pieces of the one argument, cut at ","; 6 when the
    // firmware package cannot be read for the board (nothing is sent to
    // it) or when the board's state ignores the request.
    [[nodiscard]] Bx3ErrorCodes_t updateFirmware(ArgumentList* arguments, char* result,
                                                 unsigned int size);

    Board& board_;
    std::shared_ptr<PropertyReset> setReset_;
    std::shared_ptr<Bx3Node> identityEditor_;
    std::shared_ptr<ObjectMethod<BoardDebugNode>> updateFirmware_;
};
