#pragma once

#include "objecttree/PropertyList.h"

// One stored list of a preset or salvo (VideoSource, AudioDestination, ...):
// a list whose item count follows the text it is given.
class PresetConfigProperty : public PropertyList
{
public:
    PresetConfigProperty(const char* name, unsigned int itemCount, unsigned char width)
        : PropertyList(name, itemCount, width)
    {
        setItemCountChange(true);
    }
};
