#pragma once

#include "runtime/FileDescriptor.h"

#include <sys/signalfd.h>

#include <csignal>

// Receives signals as records from a descriptor. The signals must be blocked
// in every thread, or one of them takes the default action instead.
class SignalFile : public FileDescriptor
{
public:
    SignalFile();

    template <typename Signal>
    [[nodiscard]] int setSignals(Signal signo);
    void clearSignalMask();

    [[nodiscard]] int open();
    [[nodiscard]] int read(signalfd_siginfo* info);
    [[nodiscard]] int write(signalfd_siginfo* info);

    sigset_t* getMask() { return &mask_; }
    void getSignalType() {}

private:
    sigset_t mask_;
};
