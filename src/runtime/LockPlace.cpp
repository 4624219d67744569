/*
 * Maps each place of the lock orders to the words that a failed LockCheck puts into its message.
 * The switch has no default label, so a compiler that warns about unhandled enumerators can point
 * out a place added without a name.
 */
#include "runtime/LockPlace.h"

const char* lockPlaceName(LockPlace place)
{
    switch (place) {
        case LockPlace::none:
            break;
        case LockPlace::boardMachine:
            return "a board's machine lock";
        case LockPlace::edidManagement:
            return "the EDID management's lock";
        case LockPlace::edidStatus:
            return "the \"EdidStatus\" property's lock";
        case LockPlace::switching:
            return "roommgm_lock";
        case LockPlace::crosspoint:
            return "a crosspoint's mutex";
        case LockPlace::portConfigurator:
            return "a port configurator's mutex";
        case LockPlace::edidHandler:
            return "the EDID handler's mutex";
        case LockPlace::measurement:
            return "a health node's measurement lock";
        case LockPlace::chipDriver:
            return "a crosspoint chip driver's mutex";
        case LockPlace::spiController:
            return "an SPI controller's lock";
        case LockPlace::databaseConnection:
            return "a database connection lock";
        case LockPlace::updateManager:
            return "the update manager's mutex";
        case LockPlace::boardLink:
            return "a board's link lock";
        case LockPlace::boardPin:
            return "a board's pin lock";
        case LockPlace::linkReaderQueue:
            return "the link reader's queue lock";
        case LockPlace::boardStream:
            return "a board stream's lock";
    }
    // Reached by none and by a number that matches no enumerator, such as a cast 200. The result
    // is therefore never null and can go straight into a "%s".
    return "a lock without a place";
}
