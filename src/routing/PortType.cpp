/*
 * Maps a port type to its identifier letter; values outside the enumerators reach the final
 * return.
 */
#include "routing/PortType.h"

char getPortTypeLetter(PortType type)
{
    switch (type) {
        case PORT_OUTPUT:
            return 'O';
        case PORT_INPUT:
            return 'I';
        case PORT_VCP:
            return 'V';
    }
    return '?';
}
