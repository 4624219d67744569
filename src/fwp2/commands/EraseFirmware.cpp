/*
 * Builds the erase request: the constructor hands the command code to the base and stores the file
 * name unchecked.
 */
#include "fwp2/commands/EraseFirmware.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

EraseFirmware::EraseFirmware(const std::string& fileName) : CommandBase(ERASEFIRMWARE)
{
    command()->mutable_erasefirmware()->set_firmwarefilename(fileName);
}

EraseFirmware::~EraseFirmware() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
