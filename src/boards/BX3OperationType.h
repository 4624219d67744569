#pragma once

// The kinds of command the controller sends to a board. The numbers are
// fixed; values between them mean nothing and give an empty command.
enum BX3OperationType : unsigned int {
    GET_CHILD_NODES = 1,
    GET_PROPERTIES = 2,
    GET_PROPERTY = 3,
    GET_METHODS = 4,
    GET_VIRTUAL = 5,
    GET_ALL = 6,
    GET_PROPERTIES_AND_METHODS = 7,
    SET_PROPERTY = 10,
    CALL_METHOD = 11,
    MAN_NODE = 20,
    MAN_PROPERTY = 21,
    MAN_METHOD = 22,
    // The controller's own subscriptions.
    CPU_OPEN = 30,
    CPU_CLOSE = 31,
    // Subscriptions a protocol client caused by opening a mounted node.
    CLIENT_OPEN = 32,
    CLIENT_CLOSE = 33,
};

// What an asynchronous command reports when it finishes; 0 reports nothing.
enum AsyncBoardCommand_CallbackType : unsigned int {
    ASYNC_CALLBACK_NONE = 0,
    ASYNC_CALLBACK_VIRTUAL_NODES = 3,
};
