#include "routing/LogicalCrosspoint.h"

#include "routing/Layer.h"
#include "routing/PhysicalCrosspointManager.h"

namespace {

uint16_t inputCount(const Layer* layer)
{
    return layer != nullptr
               ? PhysicalCrosspointManager::getInstance()->getInputPortCount(layer->getLayerType())
               : 0;
}

uint16_t outputCount(const Layer* layer)
{
    return layer != nullptr
               ? PhysicalCrosspointManager::getInstance()->getOutputPortCount(layer->getLayerType())
               : 0;
}

}  // namespace

LogicalCrosspoint::LogicalCrosspoint(const char* roomName, Layer* layer)
    : inputCapacity_(inputCount(layer)),
      outputCapacity_(outputCount(layer)),
      vcpCapacity_(outputCount(layer)),
      roomName_(roomName)
{
    setLayer(layer);
    matrices_[PORT_OUTPUT].reset(
        new PortAssignmentMatrix<LogicalPort>(PORT_OUTPUT, outputCapacity_));
    matrices_[PORT_INPUT].reset(new PortAssignmentMatrix<LogicalPort>(PORT_INPUT, inputCapacity_));
    matrices_[PORT_VCP].reset(new PortAssignmentMatrix<LogicalPort>(PORT_VCP, vcpCapacity_));
}

LogicalCrosspoint::~LogicalCrosspoint()
{
    for (const std::unique_ptr<PortAssignmentMatrix<LogicalPort>>& matrix : matrices_) {
        for (std::size_t i = 0; i < matrix->getPortCount(); ++i) {
            delete matrix->getPortByIndex(i);
        }
    }
}

void LogicalCrosspoint::updateConnection(bool connect, LogicalPort* source,
                                         LogicalPort* destination)
{
    PortAssignmentMatrix<LogicalPort>* matrix = getMatrix(destination->getPortType());
    if (matrix == nullptr) {
        return;
    }
    if (connect) {
        matrix->connectSourceToDestination(source, destination);
    } else {
        matrix->disconnectSourceFromDestination(source, destination);
    }
}

PortAssignmentMatrix<LogicalPort>* LogicalCrosspoint::getMatrix(PortType type) const
{
    return type <= PORT_VCP ? matrices_[type].get() : nullptr;
}
