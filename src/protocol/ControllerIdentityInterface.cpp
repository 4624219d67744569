/*
 * Defines the shared identity pointer, which is null until one is registered.
 */
#include "protocol/ControllerIdentityInterface.h"

ControllerIdentityInterface* ControllerIdentityInterface::instance = nullptr;
