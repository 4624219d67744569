#pragma once

#include "objecttree/ObjectMethod.h"

#include <memory>

class ArgumentList;
class Bx3Node;

// The method firmwareUpgradeBoards of /SYS: queues an update of every named
// board, past the boards' state machines.
class BoardManagerView
{
public:
    BoardManagerView();
    ~BoardManagerView();
    BoardManagerView(const BoardManagerView&) = delete;
    BoardManagerView& operator=(const BoardManagerView&) = delete;

    void init(const std::shared_ptr<Bx3Node>& node);

private:
    // Always success: names that match no board are skipped.
    [[nodiscard]] Bx3ErrorCodes_t firmwareUpgradeBoards(ArgumentList* arguments, char* result,
                                                        unsigned int size);

    std::shared_ptr<ObjectMethod<BoardManagerView>> method_;
};
