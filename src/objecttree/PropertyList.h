#pragma once

#include "objecttree/Property.h"

#include <vector>

// A fixed number of text items of at most width characters each, shown with
// ";" after every item: "A;;BC;".
class PropertyList : public Property
{
public:
    static const char* const separator;

    PropertyList(const char* name, unsigned int itemCount, unsigned char width);
    ~PropertyList() override;

    // -1 for an index out of range or a text wider than the width.
    int setItem(unsigned int index, const char* text);
    // -1 for a null buffer, an index out of range or size below width + 1.
    int getItem(unsigned int index, char* buffer, unsigned int size);
    // Discards every item and makes count empty ones; does not notify.
    void setItemCount(unsigned int count);
    unsigned int getItemCount() const;
    unsigned int getWidth() const { return width_; }
    // Lets a SET change the number of items.
    void setItemCountChange(bool allowed);
    // Between these, setItem only marks a change; finish announces it once.
    void startMultipleSetItem();
    void finishMultipleSetItem();

    // Every item ends in ";"; 4 for a missing final ";", an item wider than
    // the width, or a wrong count while the count may not change. A refused
    // text changes nothing.
    [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                      unsigned int length) override;
    // 4 for a null buffer, 10 when size cannot hold the whole text.
    [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;
    unsigned int getValueTextSize() override;

private:
    unsigned int recordSize() const { return width_ + 1u; }
    char* item(unsigned int index) { return &items_[index * recordSize()]; }
    std::vector<char> buildText() const;

    // count x (width + 1) characters, each item zero-terminated in its record.
    std::vector<char> items_;
    unsigned int itemCount_;
    unsigned int width_;
    bool countChangeAllowed_;
    bool multipleSetActive_;
    bool multipleSetPending_;
};
