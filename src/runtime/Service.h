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
    virtual int start() = 0;
    virtual int restart() = 0;
    virtual int stop() = 0;
    virtual int startOnce() = 0;
    virtual int exit() = 0;
    virtual int getStatus(Status& status) = 0;
};
