#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyFormattedText.h"
#include "routing/PortType.h"

#include <memory>

class LogicalCrosspoint;
class PhysicalPort;
class RoomConfig;

// /MEDIA/NAMES/<layer>: one property per input and output of the room (I1..,
// O1..) whose text is the port's bitmap, ";" and its name ("0;Input 1"). A
// SET stores the text in `ionames` and gives the physical port the bitmap
// and name; at start-up the stored texts come back.
class NamesLayerNode : public Bx3Node
{
public:
    static constexpr unsigned kMaxPorts = 256;

    class PropertyPortName : public PropertyFormattedText
    {
    public:
        // Big enough for any stored text: a longer one is cut.
        static constexpr unsigned kStoredTextSize = 2048;
        static constexpr int kMaxBitmap = 8;

        PropertyPortName(const char* name, PhysicalPort* port, uint8_t layer);

        // True when a usable stored text became the property's text. The
        // port takes its bitmap and name from any stored text.
        bool load();
        // Empty, or a bitmap digit 0 to 8 (a non-digit reads 0), ";" and a
        // name.
        bool isValid(const char* text, unsigned int length) override;
        [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                          unsigned int length) override;
        // The port's bitmap and name, in the property's form.
        void showPort();

    private:
        // Bitmap from the first character, name from the third on; a text
        // shorter than that gives an empty name.
        void applyToPort(const char* text);

        PhysicalPort* port_;
        uint8_t layer_;
    };

    NamesLayerNode(LogicalCrosspoint* crosspoint, RoomConfig* config);
    ~NamesLayerNode() override;

    void init();
    // Rebuilds the name properties of the inputs or the outputs from the
    // room's port count of that type.
    void updateNamesProperties(PortType type);

    PropertyPortName* getPortName(PortType type, unsigned number) const;

private:
    std::shared_ptr<PropertyPortName>* table(PortType type);

    LogicalCrosspoint* crosspoint_;
    RoomConfig* config_;
    std::shared_ptr<PropertyPortName> inputs_[kMaxPorts];
    std::shared_ptr<PropertyPortName> outputs_[kMaxPorts];
};
