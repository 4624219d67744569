#pragma once

// Result of every operation a BX3 request can reach; 0 is success. The
// numbers travel on the wire ("%E004"), so they never change.
enum Bx3ErrorCodes_t : unsigned int {
    BX3_OK = 0,
    BX3_SYNTAX_ERROR = 1,
    BX3_NOT_EXISTS = 2,
    BX3_ALREADY_EXISTS = 3,
    BX3_INVALID_VALUE = 4,
    BX3_ILLEGAL_PARAMETER_COUNT = 5,
    BX3_ILLEGAL_OPERATION = 6,
    BX3_ACCESS_DENIED = 7,
    BX3_TIMEOUT = 8,
    BX3_COMMAND_TOO_LONG = 9,
    BX3_INTERNAL_ERROR = 10,
    BX3_NOT_IMPLEMENTED = 11,
    BX3_NODE_DISABLED = 12,
};

// The reply text of a code; "Unknown error" for 0 and anything out of range.
const char* getErrorCodeString(Bx3ErrorCodes_t code);
