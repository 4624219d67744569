/*
 * Hands the timer service to the ZarnCrosspoint base and does nothing more.
 */
#include "routing/SablefinCrosspoint.h"

SablefinCrosspoint::SablefinCrosspoint(TimerService* timerService) : ZarnCrosspoint(timerService) {}

SablefinCrosspoint::~SablefinCrosspoint() = default;
