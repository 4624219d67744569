#pragma once

#include "objecttree/PropertyText.h"

// A text that announces every write, also an unchanged one.
class PropertyStream : public PropertyText
{
public:
    PropertyStream(const char* name, const char* initial, unsigned int maxLength);
    ~PropertyStream() override;

    [[nodiscard]] Bx3ErrorCodes_t setValue(const char* text) override;
};
