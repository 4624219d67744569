#pragma once

// What a board asks of the port status nodes that bound themselves to it
// (the routing's mirrors of one of the board's port status nodes).
class BoardPortStatusNodeInterface
{
public:
    virtual ~BoardPortStatusNodeInterface() = default;
    // Drops the subscription of the last connection.
    virtual void deinit() = 0;
    // true: mirrors the board's node again and shows the port active;
    // false: drops the copies and shows the port inactive.
    virtual void handlePortActiveChange(bool active) = 0;
};
