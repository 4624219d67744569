/*
 * Defines the one switching lock that the whole process shares.
 */
#include "routing/RoomManagementLock.h"

RoomManagementLock roommgm_lock;
