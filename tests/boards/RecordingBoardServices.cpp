/*
 * Notes each update a board asks for and what the update manager was created with, for a test to
 * read back.
 */
#include "RecordingBoardServices.h"

#include "boards/Board.h"

bool RecordingBoardServices::UpdateManager::addBoardToUpdate(Board* board, bool force,
                                                             bool forceFwu)
{
    std::lock_guard<std::mutex> guard(owner_.mutex_);
    // With both flags set, a board IB1 is noted as "IB1 force forceFwu".
    owner_.updates_.push_back(std::string(board->getId()) + (force ? " force" : "") +
                              (forceFwu ? " forceFwu" : ""));
    return owner_.accept;
}

std::unique_ptr<FirmwareUpdateManagerInterface> RecordingBoardServices::createUpdateManager(
    const BoardDescriptor* rows, unsigned char count, std::shared_ptr<GpioBus>,
    std::shared_ptr<Gpio>, std::shared_ptr<Gpio>, const char* folder, const char* netns)
{
    for (unsigned int i = 0; i < count; ++i) {
        rowAddresses.push_back(rows[i].ip);
    }
    packageFolder = folder;
    // A std::string must not be built from null, so no namespace becomes empty text.
    namespacePath = netns != nullptr ? netns : "";
    return std::make_unique<UpdateManager>(*this);
}

std::vector<std::string> RecordingBoardServices::updates()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return updates_;
}
