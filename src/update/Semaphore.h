#pragma once

#include <semaphore.h>

// A process-private POSIX semaphore that waits without a time-out and
// through signals.
class Semaphore
{
public:
    explicit Semaphore(unsigned int value);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void wait();
    void post();

private:
    sem_t semaphore_;
};
