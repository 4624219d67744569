#pragma once

#include "objecttree/Property.h"

#include <memory>

// Shows a property (the target) under a second node and, if wanted, a second
// name. Reads, writes, flags and manual are the target's; a change of the
// target is announced under the mirror's node as well. The mirror keeps the
// target alive and has no value and no lock of its own.
class SymlinkProperty : public Property
{
public:
    SymlinkProperty(const char* name, std::shared_ptr<Property> target);
    ~SymlinkProperty() override;

    // The target's flag: setReadOnly on the mirror does not make it refuse a
    // SET (a read-only view is a read-only symlink node).
    bool isReadOnly() const override;
    const char* getManual() const override;
    void handleParentOpened() override;
    void handleParentClosed() override;
    [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                      unsigned int length) override;
    [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;
    bool filterForbiddenCharacters() const override;
    unsigned int getValueTextSize() override;
    [[nodiscard]] Bx3ErrorCodes_t getValueText(std::string& text) override;
    [[nodiscard]] Bx3ErrorCodes_t getNoticeValueText(std::string& text) override;

    const std::shared_ptr<Property>& getTarget() const { return target_; }

private:
    std::shared_ptr<Property> target_;
};
