/*
 * Declares the interface through which a supervised service is controlled and queried; a new
 * Status reads Down until getStatus() stores another state.
 */
#pragma once

// A supervised system service.
class Service
{
public:
    struct Status
    {
        enum State {
            Down = 0,
            Run = 1,
            Finish = 2,
            Timeout = 3,
            Fail = 4,
        };
        State state = Down;
    };

    virtual ~Service() = default;
    [[nodiscard]] virtual int start() = 0;
    [[nodiscard]] virtual int restart() = 0;
    [[nodiscard]] virtual int stop() = 0;
    [[nodiscard]] virtual int startOnce() = 0;
    [[nodiscard]] virtual int exit() = 0;
    virtual int getStatus(Status& status) = 0;
};
