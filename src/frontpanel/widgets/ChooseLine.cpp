/*
 * Constructs a chooser row whose three pointers start out null.
 */
#include "frontpanel/widgets/ChooseLine.h"

ChooseLine::ChooseLine(QObject* parent) : QObject(parent) {}
