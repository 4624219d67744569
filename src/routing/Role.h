#pragma once

// The part a port plays in a connection. The flag operations of the ports
// read ROLE_SOURCE as the source and every other value as the destination.
enum Role : unsigned char {
    ROLE_DESTINATION = 0,
    ROLE_SOURCE = 1,
};
