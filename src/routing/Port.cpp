/*
 * Writes the identifier at construction; making it again yields the same text, since type and
 * number stay fixed.
 */
#include "routing/Port.h"

#include <cstdio>

Port::Port(PortType type, uint16_t mainPort) : portType_(type), mainPort_(mainPort), portId_()
{
    generatePortId();
}

void Port::generatePortId()
{
    std::snprintf(portId_, sizeof portId_, "%c%u", getPortTypeLetter(portType_),
                  static_cast<unsigned>(mainPort_));
}
