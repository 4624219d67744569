/*
 * Ties a crosspoint to a timer service and drops its registration on destruction.
 */
#include "routing/ZarnCrosspoint.h"

ZarnCrosspoint::ZarnCrosspoint(TimerService* timerService)
    : timerService_(timerService != nullptr ? timerService : TimerService::getInstance())
{}

ZarnCrosspoint::~ZarnCrosspoint()
{
    timerService_->unregisterTimer(this);
}
