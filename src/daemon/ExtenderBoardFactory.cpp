/*
 * Wraps a VyrOutputBoard in a holder, so that the caller sees only the interface and the two are
 * destroyed together.
 */
#include "daemon/ExtenderBoardFactory.h"

#include "avoverip/VyrOutputBoard.h"

namespace {

class Holder : public bxr::ExtenderBoardFactoryInterface::ExtenderBoard
{
public:
    Holder(Board* board, bxr::blueriver::AvxPortManager* portManager) : board_(board, portManager)
    {}

private:
    bxr::VyrOutputBoard board_;
};

}  // namespace

std::unique_ptr<bxr::ExtenderBoardFactoryInterface::ExtenderBoard>
ExtenderBoardFactory::createExtenderBoard(Board* board, bxr::blueriver::AvxPortManager* portManager)
{
    // Without a port manager no extender object is made, so callers must expect null.
    if (portManager == nullptr) {
        return nullptr;
    }
    return std::make_unique<Holder>(board, portManager);
}
