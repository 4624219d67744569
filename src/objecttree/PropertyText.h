#pragma once

#include "objecttree/Property.h"

#include <memory>

// A text of at most maxLength characters. Any SET text is accepted; what is
// longer is cut.
class PropertyText : public Property
{
public:
    PropertyText(const char* name, const char* initial, unsigned int maxLength);
    ~PropertyText() override;

    // Compares the whole new text with the stored one, so a text that only
    // differs beyond the maximum length still counts as a change.
    [[nodiscard]] virtual Bx3ErrorCodes_t setValue(const char* text);
    // Copies at most size - 1 characters and terminates.
    [[nodiscard]] virtual Bx3ErrorCodes_t getValue(char* buffer, unsigned int size);

    // Does not notify, even when the text is cut.
    void setMaxLength(unsigned int maxLength);
    unsigned int getMaxLength() const;

    [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                      unsigned int length) override;
    [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;
    bool filterForbiddenCharacters() const override;
    unsigned int getValueTextSize() override;

protected:
    // Stores text cut to the maximum length. Caller holds the lock.
    void storeText(const char* text);
    const char* storedText() const { return text_.get(); }

private:
    std::unique_ptr<char[]> text_;
    unsigned int capacity_;  // maximum length + 1
};
