/*
 * Wraps sem_t for the threads of one process.
 */
#include "update/Semaphore.h"

#include <cerrno>

Semaphore::Semaphore(unsigned int value)
{
    sem_init(&semaphore_, 0, value);
}

Semaphore::~Semaphore()
{
    sem_destroy(&semaphore_);
}

void Semaphore::wait()
{
    // EINTR means a signal ended the wait before the semaphore was taken, so it starts again.
    while (sem_wait(&semaphore_) != 0 && errno == EINTR) {
    }
}

void Semaphore::post()
{
    sem_post(&semaphore_);
}
