#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyDatabaseContainer.h"

#include <atomic>
#include <memory>

// /SYS/DEBUG, hidden from the listing: three frame pins for the service
// technician and the two persisted switches of the board manager.
class SystemDebugNode : public Bx3Node
{
public:
    // Where the switches take effect. The board manager sits above this
    // layer, so the composition root hands it in through this interface.
    class BoardSwitchesInterface
    {
    public:
        virtual ~BoardSwitchesInterface() = default;
        virtual void setAutoUpdateBoards(bool enabled) = 0;
        virtual void setDoNotReviveBoards(bool disabled) = 0;
    };

    // Every successful set reaches the board manager, changed or not.
    class PropertyAutoUpdate : public PropertyBool
    {
    public:
        explicit PropertyAutoUpdate(SystemDebugNode* owner);
        [[nodiscard]] Bx3ErrorCodes_t setValue(bool value) override;
        using PropertyBool::getValue;

    private:
        SystemDebugNode* owner_;
    };

    class PropertyDoNotRevive : public PropertyBool
    {
    public:
        explicit PropertyDoNotRevive(SystemDebugNode* owner);
        [[nodiscard]] Bx3ErrorCodes_t setValue(bool value) override;
        using PropertyBool::getValue;

    private:
        SystemDebugNode* owner_;
    };

    static SystemDebugNode* getInstance();
    // Tests start from a node that was never initialised.
    static void resetInstance();

    SystemDebugNode();
    ~SystemDebugNode() override;

    // Adds the three pin flags, then the switches, and loads the switches
    // (storing true and false when nothing is stored yet).
    void init(const std::shared_ptr<Property>& a, const std::shared_ptr<Property>& b,
              const std::shared_ptr<Property>& c);

    // Not owned; null until the board manager exists. Set before init so
    // that the loaded values reach it.
    void setBoardSwitches(BoardSwitchesInterface* switches) { switches_.store(switches); }

private:
    std::atomic<BoardSwitchesInterface*> switches_{nullptr};
    std::shared_ptr<PropertyDatabaseContainer<PropertyAutoUpdate>> autoUpdateBoards_;
    std::shared_ptr<PropertyDatabaseContainer<PropertyDoNotRevive>> doNotReviveBoards_;
};
