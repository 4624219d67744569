#pragma once

#include "edid/Edid.h"
#include "edid/EdidStorageReadInterface.h"

#include <memory>
#include <vector>

// count slots of 384 bytes in memory someone else keeps, with one Edid view
// per slot made once at construction.
class ReadOnlyAccessEdidStorage : public EdidStorageReadInterface
{
public:
    ReadOnlyAccessEdidStorage(unsigned count, unsigned char* memory);
    ~ReadOnlyAccessEdidStorage() override;
    ReadOnlyAccessEdidStorage(const ReadOnlyAccessEdidStorage&) = delete;
    ReadOnlyAccessEdidStorage& operator=(const ReadOnlyAccessEdidStorage&) = delete;

    unsigned getEdidCount() override;
    Edid* getEdid(unsigned index) override;
    // The 384 bytes of the slot; null when index >= count.
    unsigned char* getEdidData(unsigned index);

protected:
    // Takes the memory over (AllocatingEdidStorage).
    ReadOnlyAccessEdidStorage(unsigned count, std::unique_ptr<unsigned char[]> memory);

private:
    std::unique_ptr<unsigned char[]> owned_;
    unsigned char* memory_;
    unsigned count_;
    std::vector<Edid> views_;
};
