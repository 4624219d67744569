/*
 * Receives signals through a Linux signalfd: the mask is filled first, then open() applies it and
 * read() fetches records.
 */
#include "runtime/SignalFile.h"

#include <unistd.h>

SignalFile::SignalFile()
{
    clearSignalMask();
}

template <typename Signal>
int SignalFile::setSignals(Signal signo)
{
    // Changes only the stored mask; an open descriptor keeps its old set until open() is called
    // again.
    return sigaddset(&mask_, signo);
}

// The template body is in this file, so other files can link only against this int instance.
template int SignalFile::setSignals<int>(int signo);

void SignalFile::clearSignalMask()
{
    sigemptyset(&mask_);
}

int SignalFile::open()
{
    // An open descriptor takes the new mask instead of being leaked.
    const int fd = signalfd(isValid() ? getRawFileDescriptor() : -1, &mask_, SFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    setRawFileDescriptor(fd);
    return 0;
}

int SignalFile::read(signalfd_siginfo* info)
{
    return static_cast<int>(::read(getRawFileDescriptor(), info, sizeof(*info)));
}

int SignalFile::write(signalfd_siginfo* info)
{
    return static_cast<int>(::write(getRawFileDescriptor(), info, sizeof(*info)));
}
