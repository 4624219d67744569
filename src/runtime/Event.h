#pragma once

#include <pthread.h>

class Timer;

// 32 flags on which one thread waits until all (waitAnd) or any (waitOr) of
// a mask are raised, with an optional time-out; any thread may set them.
class Event
{
public:
    // 0: wait without time-out.
    explicit Event(unsigned int timeoutMs = 0);
    virtual ~Event();

    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    virtual void set(unsigned int bits);

    // On success: the flags as they were; the mask's bits are then cleared
    // and the others kept for the waits they are meant for (a mask of 0
    // takes them all). On time-out: 0, and the flags stay.
    virtual unsigned int waitAnd(unsigned int mask);
    virtual unsigned int waitOr(unsigned int mask);

    // The clock of the time-out (the monotonic clock: a change of the date
    // neither shortens nor stretches a wait).
    static Timer* timer;

private:
    template <class Condition>
    unsigned int wait(unsigned int mask, Condition condition);

    pthread_cond_t condition_;
    pthread_mutex_t mutex_;
    unsigned int flags_ = 0;
    const unsigned int timeoutMs_;
};
