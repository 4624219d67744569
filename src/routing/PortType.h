#pragma once

// The kinds of port. The numbers travel between the routing classes and into
// the database, so they never change.
enum PortType : unsigned char {
    PORT_OUTPUT = 0,
    PORT_INPUT = 1,
    // A virtual control port; no layer of this system has any.
    PORT_VCP = 2,
};

// The letter that starts a port identifier: "O", "I", "V"; '?' for anything
// else.
char getPortTypeLetter(PortType type);
