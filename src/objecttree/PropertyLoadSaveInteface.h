#pragma once

// What a property that keeps itself in the database offers its owner.
class PropertyLoadSaveInteface
{
public:
    virtual ~PropertyLoadSaveInteface() = default;
    virtual int load() = 0;
    virtual int save() = 0;
    virtual int remove() = 0;
};
