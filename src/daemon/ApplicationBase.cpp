/*
 * Defines the one process-wide termination flag, which starts out cleared.
 */
#include "daemon/ApplicationBase.h"

std::atomic<bool> ApplicationBase::terminationRequested_{false};
