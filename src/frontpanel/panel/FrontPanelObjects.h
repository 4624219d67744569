#pragma once

#include <array>
#include <memory>

class QObject;

class Bx3Manager;
class ControlLockFilter;
class ControlPanelHandler;
class CrosspointManager;
class FrontLogic;
class FrontPanelStateManager;
class OperationStateManager;
class PresetManager;
class RotaryEncoderHandler;
class UpgradeStateManager;
class VariantManager;

// The panel's process-wide objects, created in start-up order once the
// property table is filled (the input devices first, the front logic and
// its lock filter last), and wired by one table so that a change of the
// connection reaches its receivers in a fixed order. The entry makes the
// connections before the first connection attempt, so every receiver hears
// the first connection. Besides the table, the front logic follows the
// frame variant of every identification (its layout and its ports).
class FrontPanelObjects
{
public:
    FrontPanelObjects();
    ~FrontPanelObjects();
    FrontPanelObjects(const FrontPanelObjects&) = delete;
    FrontPanelObjects& operator=(const FrontPanelObjects&) = delete;

    // The system paths of the encoder and of the three button panels, in the
    // order of their key offsets 0, 40 and 80.
    static constexpr const char* kEncoderPath = "/dev/input/event1";
    static constexpr std::array<const char*, 3> kPanelPaths = {
        "/dev/input/event3", "/dev/input/event4", "/dev/input/event5"};
    static constexpr int kKeyOffsetPerPanel = 40;

    // The ends of a connection of the start-up table.
    enum class End {
        Bx3Manager,
        PresetManager,
        VariantManager,
        NavigationManager,
        Pool,
        CrosspointManager,
        UpgradeStateManager,
        OperationStateManager,
        FrontPanelStateManager,
        FrontLogic,
        ControlLockFilter,
        LoadPresetList,
        SavePresetList,
    };
    struct Connection
    {
        End sender;
        const char* signal;
        End receiver;
        const char* slot;
    };
    // Receivers of one signal run in the order of this table.
    static const std::array<Connection, 43>& connectionTable();

    // The screens' side of the table lives above this layer: the pool and
    // the two preset lists. Rows whose end is not given are left out (the
    // panel logic alone, in tests). Returns the number of connections made.
    struct Screens
    {
        QObject* pool = nullptr;
        QObject* loadPresetList = nullptr;
        QObject* savePresetList = nullptr;
    };
    int connectSignals(const Screens& screens);
    int connectSignals() { return connectSignals(Screens{}); }

    Bx3Manager* bx3() const { return bx3_; }
    VariantManager* variants() const { return variants_; }
    PresetManager* presets() const { return presets_; }
    CrosspointManager* crosspoint() const { return crosspoint_.get(); }
    UpgradeStateManager* upgrade() const { return upgrade_.get(); }
    OperationStateManager* operation() const { return operation_.get(); }
    FrontPanelStateManager* panelState() const { return panelState_.get(); }
    FrontLogic* frontLogic() const { return frontLogic_.get(); }
    ControlLockFilter* lockFilter() const { return lockFilter_.get(); }

private:
    QObject* object(End end, const Screens& screens) const;

    // Declared first: destroyed after everything that writes their LEDs.
    std::unique_ptr<RotaryEncoderHandler> encoder_;
    std::array<std::unique_ptr<ControlPanelHandler>, 3> panels_;
    Bx3Manager* bx3_;
    VariantManager* variants_;
    PresetManager* presets_;
    std::unique_ptr<CrosspointManager> crosspoint_;
    std::unique_ptr<UpgradeStateManager> upgrade_;
    std::unique_ptr<OperationStateManager> operation_;
    std::unique_ptr<FrontPanelStateManager> panelState_;
    std::unique_ptr<FrontLogic> frontLogic_;
    std::unique_ptr<ControlLockFilter> lockFilter_;
};
