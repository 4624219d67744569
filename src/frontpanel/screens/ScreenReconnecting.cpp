/*
 * Adds nothing to ScreenOverlay beyond passing on the parent widget.
 */
#include "frontpanel/screens/ScreenReconnecting.h"

ScreenReconnecting::ScreenReconnecting(QWidget* parent) : ScreenOverlay(parent) {}
