/*
 * Gives the overlay a type of its own and adds no behaviour.
 */
#include "frontpanel/screens/ScreenFail.h"

ScreenFail::ScreenFail(QWidget* parent) : ScreenOverlay(parent) {}
