/*
 * Defines the panel's process-wide Bx3Property objects and gives them their paths and display
 * texts from one static table. The objects are constructed without any of this; initProperties
 * then walks the table and hands each row to fill, which sets the paths and options through the
 * property's setters. Row order is therefore the order of registration, and tableProperties
 * returns the same order. Each object defined here has exactly one row, so a new property needs
 * the extern declaration, the definition and a row; without the row it would get no path and be
 * left out of tableProperties.
 */
#include "frontpanel/protocol/PropertyTable.h"

#include <vector>

// These objects are constructed during static initialisation, whose order between source files is
// not fixed. A global in another file must therefore not use them, or call initProperties, from
// its own constructor.
Bx3Property propEmpty;
// The row maps the texts "true" and "false" to "Enabled" and "Disabled". No bool is involved, so
// the spelling in the row has to be the daemon's own.
Bx3Property propDhcpEnabled;
// The three static settings have paths of their own, apart from the plain ones further down:
// StaticIpAddress here, IpAddress for propIpAddress. Nothing in this table links the two sets.
Bx3Property propStaticIpAddress;
Bx3Property propStaticNetworkMask;
Bx3Property propStaticGatewayAddress;
Bx3Property propIpAddress;
Bx3Property propNetworkMask;
Bx3Property propGatewayAddress;
Bx3Property propMacAddress;
Bx3Property propLinkStatus;
Bx3Property propSecureMode;
Bx3Property propSerialEnabled;
// Its five options carry no text of their own, so "9600" to "115200" show just as they are spelled
// in the value.
Bx3Property propSerialBaudrate;
Bx3Property propSerialProtocol;
// Reading and setting use different names: the value comes from
// "/MANAGEMENT/DATETIME.CurrentTime", while the method path is "/MANAGEMENT/DATETIME:setTime".
Bx3Property propCurrentTime;
// Like propCurrentTime, this has a method path beside its read path: Brightness is read,
// changeBrightness is called, both on the LCD node.
Bx3Property propLcdBrightness;
Bx3Property propLcdMessage;
// Has the same two values as propDhcpEnabled but shows them as "On" and "Off", which is why the
// texts are kept per property and not per kind of value.
Bx3Property propBuzzerEnabled;
// The slash in "/.SerialNumber" is the root node itself and the dot starts the property name.
// propPartNumber is built the same way.
Bx3Property propSerialNumber;
Bx3Property propPartNumber;
Bx3Property propHwVersion;
// The addon versions do not run in numeric order: 0 to 3 are followed by 6, 7, 10, 11, then 4, 5,
// 8, 9, 12, 13. The table has the same order, so a position in tableProperties does not give the
// number; the fifth addon entry is version 6.
Bx3Property propAddonHwVersion0;
Bx3Property propAddonHwVersion1;
Bx3Property propAddonHwVersion2;
Bx3Property propAddonHwVersion3;
Bx3Property propAddonHwVersion6;
Bx3Property propAddonHwVersion7;
Bx3Property propAddonHwVersion10;
Bx3Property propAddonHwVersion11;
Bx3Property propAddonHwVersion4;
Bx3Property propAddonHwVersion5;
Bx3Property propAddonHwVersion8;
Bx3Property propAddonHwVersion9;
Bx3Property propAddonHwVersion12;
Bx3Property propAddonHwVersion13;
Bx3Property propFirmwareVersion;
// These count from 1 to 10, while the addon hardware versions count from 0, so one index cannot
// serve both groups.
Bx3Property propAdditionalFirmwareVersion1;
Bx3Property propAdditionalFirmwareVersion2;
Bx3Property propAdditionalFirmwareVersion3;
Bx3Property propAdditionalFirmwareVersion4;
Bx3Property propAdditionalFirmwareVersion5;
Bx3Property propAdditionalFirmwareVersion6;
Bx3Property propAdditionalFirmwareVersion7;
Bx3Property propAdditionalFirmwareVersion8;
Bx3Property propAdditionalFirmwareVersion9;
Bx3Property propAdditionalFirmwareVersion10;
Bx3Property propPsu1;
Bx3Property propPsu2;
// The path ends in ".*" instead of a property name, so it names no single value: for port "/I3" it
// is "/MEDIA/PORTS/VIDEO/I3.*". The next two do the same for the port's STATUS and EMBEDDEDAUDIO
// nodes.
Bx3Property propPortAll;
Bx3Property propPortStatusAll;
Bx3Property propPortEmbeddedAudioAll;
// The port goes between the two parts of the path: "/MEDIA/PORTS/VIDEO", "/I3" and
// "/STATUS.SignalType" give "/MEDIA/PORTS/VIDEO/I3/STATUS.SignalType". One object serves every
// port, so giving it another instance moves it for all code that uses it.
Bx3Property propSignalType;
Bx3Property propColorSpace;
Bx3Property propColorDepth;
// Reports what is active, with "2" shown as "HDCP 2.2". The digits do not mean the same in
// propInHdcpVersion, so the two option lists cannot be merged.
Bx3Property propActiveHdcpVersion;
Bx3Property propEmbeddedAudioPresent;
Bx3Property propActiveResolution;
Bx3Property propPixelClock;
Bx3Property propScrambling;
// The daemon reports this ratio as a truth value: "false" shows as "1/10" and "true" as "1/40".
Bx3Property propTmdsClockRate;
// Comes from the EMBEDDEDAUDIO node, whereas propEmbeddedAudioPresent reads a different property
// on the STATUS node.
Bx3Property propEmbeddedAudioSignalPresent;
Bx3Property propEmbeddedAudioType;
// Three properties share "/SETTINGS.Conversion" and differ in the choices they offer. This one has
// OFF, 420, LEFT and RIGHT; code picks the object whose list fits the port.
Bx3Property propOutConversion420;
// Offers only OFF and 422 for the shared conversion setting, so a value of "420" or "LEFT" has no
// text in this list.
Bx3Property propOutConversion422;
// This is the forced setting, read from ForcedSignalType; the port's reported type is
// propSignalType on the STATUS node.
Bx3Property propOutSignalType;
// As a setting, "2" allows either version and shows as "HDCP 2.2 or HDCP 1.4", and "3" exists as a
// further mode that propActiveHdcpVersion does not list.
Bx3Property propInHdcpVersion;
// The same setting as propInHdcpVersion without the choice "1". The remaining values keep their
// digits, so position is not value: the second option is "2".
Bx3Property propInHdcpVersionReduced;
// The full list of three for EnableHPD. The two that follow read the same path with one choice
// left out each.
Bx3Property propInHotplug;
// Leaves out "ON", so hotplug can be automatic or forced off.
Bx3Property propInHotplugAutoOff;
// Leaves out "AUTO". Its row is the last of the three for EnableHPD, so it is the one registered
// for the shared path until instances are set.
Bx3Property propInHotplugOnOff;
// The choices are 1, 2 and 4, so a lane count cannot be worked out from an option's position: the
// third option is "4".
Bx3Property propInDpMaxLaneCount;
Bx3Property propInDpMaxLinkRate;
Bx3Property propPowerEnable;
// Uses "0" and "1" where propPowerEnable uses "false" and "true"; the spelling differs from one
// daemon property to the next.
Bx3Property propInTestPattern;
// The last row filled for "/SETTINGS.Conversion". It words the values for an input, so "422" shows
// as "RGB to YUV422" here and as "4:4:4 to 4:2:2" in propOutConversion422.
Bx3Property propInConversion;
// The value "HDMI" shows as "Video", so code must compare with the value and not with the text on
// the LCD.
Bx3Property propInAnalogAudioMode;
// Shares "/EMBEDDEDAUDIO.AudioMode" with the two output audio modes but offers only OFF and HDMI.
Bx3Property propInEmbeddedAudioMode;
Bx3Property propInAnalogGain;
Bx3Property propOutScrambling;
// The setting is spelled AUTO, OFF and ON, unlike the "false" and "true" of propTmdsClockRate,
// though the ratios agree: "OFF" forces 1/10 and "ON" forces 1/40.
Bx3Property propOutTmdsClockRate;
Bx3Property propOutHdcpMode;
// "HDMI+ANALOG" is one value with a plus sign in it, not two options joined at run time.
Bx3Property propOutAudioModeHdmi;
// Only the texts differ from propOutAudioModeHdmi. The value behind "DP Only" is still "HDMI", and
// the one behind "DP and Analog" is still "HDMI+ANALOG".
Bx3Property propOutAudioModeDp;
// The list starts with "false", shown as "Unmuted", while propPowerEnable starts with "true"; the
// first option is not always the on state.
Bx3Property propAnalogMute;
// This and the next two are the port properties that also have a method path. Both paths come in
// two parts, so the port belongs in each: for "/I3" the method is
// "/MEDIA/PORTS/VIDEO/I3/ANALOGAUDIO:stepVolumePercent".
Bx3Property propAnalogVolumePercent;
// The daemon's spelling is "VolumedB", with a small d, in both the property and the step method.
// The paths must keep it even though the C++ name differs.
Bx3Property propAnalogVolumeDb;
Bx3Property propAnalogBalance;
Bx3Property propUptime;
// The row already supplies "/EDID", so the instance here is the piece that follows it and not the
// EDID's whole node path.
Bx3Property propEdidNode;
Bx3Property propEdidManufacturer;
Bx3Property propEdidPreferredResolution;
Bx3Property propEdidMonitorName;
Bx3Property propEdidAudioInfo;
// One set of health properties serves every board: with "/IB1" as the instance this reads
// "/SYS/IB1/HEALTH.Temperature0".
Bx3Property propBoardTemperature0;
Bx3Property propBoardVoltage0_5V0;
Bx3Property propBoardVoltage1_5V0;
Bx3Property propBoardVoltage2_3V3;
Bx3Property propBoardVoltage3_1V3;
Bx3Property propBoardVoltage4_1V0;
Bx3Property propBoardVoltage5_3V3;
Bx3Property propBoardVoltage6_1V2;
Bx3Property propBoardVoltage7_1V1;
Bx3Property propBoardVoltage8_1V5;
Bx3Property propBoardVoltage9_2V5;
Bx3Property propBoardVoltage10_3V3;
Bx3Property propBoardVoltage11_3V3;
// From here the health paths are complete in one part, since CECU and HSMB are fixed nodes, and no
// instance is needed.
Bx3Property propCecuVoltage0_5V0;
Bx3Property propCecuVoltage2_1V8;
// The number after "Voltage" does not identify a reading by itself: Voltage2_1V8 and Voltage2_1V2
// are separate properties, so the ending is part of the name. The same holds for the two HSMB
// readings numbered 1.
Bx3Property propCecuVoltage2_1V2;
Bx3Property propCecuTemperature0;
Bx3Property propHsmbVoltage0_3V3;
Bx3Property propHsmbVoltage1_2V5;
Bx3Property propHsmbVoltage1_12V0;
Bx3Property propHsmbTemperature0;
Bx3Property propHsmbTemperature1;
Bx3Property propHsmbTemperature2;
// The three crosspoint states sit on "/MEDIA/XP/VIDEO", the node whose connect and lock methods
// are in MethodPaths.h. They are single properties of that node and take no port instance.
Bx3Property propSourcePortStatus;
Bx3Property propDestinationPortStatus;
Bx3Property propDestinationConnectionStatus;
// This and propAutoTake are read from the LCD node, next to brightness and message, although they
// are grouped with the operating state.
Bx3Property propControlLock;
Bx3Property propAutoTake;
Bx3Property propOperation;
Bx3Property propUpdateInProgress;
Bx3Property propBootloaderProgress;
// The button number is inside the daemon's property name, as in Button1AssignedPreset, so each
// button needs its own object instead of an instance. Buttons count from 1.
Bx3Property propPresetButton1AssignedPreset;
Bx3Property propPresetButton2AssignedPreset;
Bx3Property propPresetButton3AssignedPreset;
Bx3Property propPresetButton4AssignedPreset;
Bx3Property propPresetButton5AssignedPreset;
Bx3Property propPresetButton6AssignedPreset;
Bx3Property propPresetButton7AssignedPreset;
Bx3Property propPresetButton8AssignedPreset;

namespace {

// One choice of a property. Both pointers refer to string literals in table(), so nothing here is
// owned or freed.
struct Option
{
    // Must match the daemon's text in spelling and case, which varies by property: "true" for
    // propDhcpEnabled, "ON" for propInHotplug.
    const char* value;
    const char* text;  // null: the value shows as itself
};

// One row of the table. Rows are filled by position, so changing the order of these fields means
// changing each row with them.
struct Entry
{
    // Not owned: it points at one of the objects above. It must not be null, because fill
    // dereferences it without a test.
    Bx3Property* property;
    // The parts stay separate because the instance belongs between them; joining them here would
    // leave no place for the port or board.
    const char* read[2];    // second null: a single part
    const char* method[2];  // first null: no method path
    // Empty for values without a fixed set of choices, such as addresses, versions and
    // measurements.
    std::vector<Option> options;
};

// Copies one row into its property. For propCurrentTime this means one setPath call, one
// setMethodPath call and no options; for propDhcpEnabled one setPath call and two options.
void fill(const Entry& entry)
{
    // The row is const but the object it points at is not, which is what lets a constant table
    // fill the properties.
    Bx3Property& property = *entry.property;
    // The test is for null, not for length: an empty second part still selects the two-part form.
    if (entry.read[1] == nullptr) {
        property.setPath(QString::fromLatin1(entry.read[0]));
    } else {
        property.setPath(QString::fromLatin1(entry.read[0]), QString::fromLatin1(entry.read[1]));
    }
    // Tests the first part as well, because a null second part alone would not tell a one-part
    // method from no method at all.
    if (entry.method[0] != nullptr && entry.method[1] == nullptr) {
        property.setMethodPath(QString::fromLatin1(entry.method[0]));
    } else if (entry.method[0] != nullptr) {
        // Reached only by the three analogue audio rows with step methods.
        property.setMethodPath(QString::fromLatin1(entry.method[0]),
                               QString::fromLatin1(entry.method[1]));
    }
    // Options are added in the order of the row, and an empty list adds none.
    for (const Option& option : entry.options) {
        const QString value = QString::fromLatin1(option.value);
        // A missing text is replaced by the value here, so the property gets a pair each time:
        // "9600" gives "9600" and "9600", while "AUTO" gives "AUTO" and "Auto".
        property.addOption(value,
                           option.text == nullptr ? value : QString::fromLatin1(option.text));
    }
}

// The order matters where read paths are shared: the last one filled stays
// registered.
const std::vector<Entry>& table()
{
    // Built on the first call and kept until the program ends. The rows store only addresses of
    // the properties, so building the table does not touch them. The order decides cases such as
    // "/SETTINGS.Conversion": propOutConversion420, then propOutConversion422, then
    // propInConversion, which stays registered.
    static const std::vector<Entry> entries = {
        // Network.
        {&propEmpty, {"/empty.empty", nullptr}, {nullptr, nullptr}, {}},
        {&propDhcpEnabled,
         {"/MANAGEMENT/NETWORK.DhcpEnabled", nullptr},
         {nullptr, nullptr},
         {{"true", "Enabled"}, {"false", "Disabled"}}},
        {&propStaticIpAddress,
         {"/MANAGEMENT/NETWORK.StaticIpAddress", nullptr},
         {nullptr, nullptr},
         {}},
        {&propStaticNetworkMask,
         {"/MANAGEMENT/NETWORK.StaticNetworkMask", nullptr},
         {nullptr, nullptr},
         {}},
        {&propStaticGatewayAddress,
         {"/MANAGEMENT/NETWORK.StaticGatewayAddress", nullptr},
         {nullptr, nullptr},
         {}},
        {&propIpAddress, {"/MANAGEMENT/NETWORK.IpAddress", nullptr}, {nullptr, nullptr}, {}},
        {&propNetworkMask, {"/MANAGEMENT/NETWORK.NetworkMask", nullptr}, {nullptr, nullptr}, {}},
        {&propGatewayAddress,
         {"/MANAGEMENT/NETWORK.GatewayAddress", nullptr},
         {nullptr, nullptr},
         {}},
        {&propMacAddress, {"/MANAGEMENT/NETWORK.MacAddress", nullptr}, {nullptr, nullptr}, {}},
        {&propLinkStatus, {"/MANAGEMENT/NETWORK.LinkStatus", nullptr}, {nullptr, nullptr}, {}},
        {&propSecureMode,
         {"/MANAGEMENT/NETWORK/SECURITY.SecureMode", nullptr},
         {nullptr, nullptr},
         {{"true", "Enabled"}, {"false", "Disabled"}}},
        // Serial port, date and time, display, frame identity.
        {&propSerialEnabled,
         {"/MANAGEMENT/SERIAL.Enabled", nullptr},
         {nullptr, nullptr},
         {{"true", "Enabled"}, {"false", "Disabled"}}},
        {&propSerialBaudrate,
         {"/MANAGEMENT/SERIAL.Baudrate", nullptr},
         {nullptr, nullptr},
         {{"9600", nullptr},
          {"19200", nullptr},
          {"38400", nullptr},
          {"57600", nullptr},
          {"115200", nullptr}}},
        {&propSerialProtocol,
         {"/MANAGEMENT/SERIAL.Protocol", nullptr},
         {nullptr, nullptr},
         {{"BX2", nullptr}, {"P#2", nullptr}, {"BX3", nullptr}}},
        {&propCurrentTime,
         {"/MANAGEMENT/DATETIME.CurrentTime", nullptr},
         {"/MANAGEMENT/DATETIME:setTime", nullptr},
         {}},
        {&propLcdBrightness,
         {"/SYS/CECU/LCD.Brightness", nullptr},
         {"/SYS/CECU/LCD:changeBrightness", nullptr},
         {}},
        {&propLcdMessage, {"/SYS/CECU/LCD.Message", nullptr}, {nullptr, nullptr}, {}},
        {&propBuzzerEnabled,
         {"/SYS/CECU/BUZZER.Enabled", nullptr},
         {nullptr, nullptr},
         {{"true", "On"}, {"false", "Off"}}},
        {&propSerialNumber, {"/.SerialNumber", nullptr}, {nullptr, nullptr}, {}},
        {&propPartNumber, {"/.PartNumber", nullptr}, {nullptr, nullptr}, {}},
        // Controller identity and power supplies.
        {&propHwVersion, {"/MANAGEMENT/UID.HwVersion", nullptr}, {nullptr, nullptr}, {}},
        {&propAddonHwVersion0,
         {"/MANAGEMENT/UID.AddonHwVersion0", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAddonHwVersion1,
         {"/MANAGEMENT/UID.AddonHwVersion1", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAddonHwVersion2,
         {"/MANAGEMENT/UID.AddonHwVersion2", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAddonHwVersion3,
         {"/MANAGEMENT/UID.AddonHwVersion3", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAddonHwVersion6,
         {"/MANAGEMENT/UID.AddonHwVersion6", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAddonHwVersion7,
         {"/MANAGEMENT/UID.AddonHwVersion7", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAddonHwVersion10,
         {"/MANAGEMENT/UID.AddonHwVersion10", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAddonHwVersion11,
         {"/MANAGEMENT/UID.AddonHwVersion11", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAddonHwVersion4,
         {"/MANAGEMENT/UID.AddonHwVersion4", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAddonHwVersion5,
         {"/MANAGEMENT/UID.AddonHwVersion5", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAddonHwVersion8,
         {"/MANAGEMENT/UID.AddonHwVersion8", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAddonHwVersion9,
         {"/MANAGEMENT/UID.AddonHwVersion9", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAddonHwVersion12,
         {"/MANAGEMENT/UID.AddonHwVersion12", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAddonHwVersion13,
         {"/MANAGEMENT/UID.AddonHwVersion13", nullptr},
         {nullptr, nullptr},
         {}},
        {&propFirmwareVersion,
         {"/MANAGEMENT/UID.FirmwareVersion", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAdditionalFirmwareVersion1,
         {"/MANAGEMENT/UID.AdditionalFirmwareVersion1", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAdditionalFirmwareVersion2,
         {"/MANAGEMENT/UID.AdditionalFirmwareVersion2", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAdditionalFirmwareVersion3,
         {"/MANAGEMENT/UID.AdditionalFirmwareVersion3", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAdditionalFirmwareVersion4,
         {"/MANAGEMENT/UID.AdditionalFirmwareVersion4", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAdditionalFirmwareVersion5,
         {"/MANAGEMENT/UID.AdditionalFirmwareVersion5", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAdditionalFirmwareVersion6,
         {"/MANAGEMENT/UID.AdditionalFirmwareVersion6", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAdditionalFirmwareVersion7,
         {"/MANAGEMENT/UID.AdditionalFirmwareVersion7", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAdditionalFirmwareVersion8,
         {"/MANAGEMENT/UID.AdditionalFirmwareVersion8", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAdditionalFirmwareVersion9,
         {"/MANAGEMENT/UID.AdditionalFirmwareVersion9", nullptr},
         {nullptr, nullptr},
         {}},
        {&propAdditionalFirmwareVersion10,
         {"/MANAGEMENT/UID.AdditionalFirmwareVersion10", nullptr},
         {nullptr, nullptr},
         {}},
        {&propPsu1, {"/MANAGEMENT/POWER.Psu1", nullptr}, {nullptr, nullptr}, {}},
        {&propPsu2, {"/MANAGEMENT/POWER.Psu2", nullptr}, {nullptr, nullptr}, {}},
        // Ports, below /MEDIA/PORTS/VIDEO: the instance names the port ("/I3").
        {&propPortAll, {"/MEDIA/PORTS/VIDEO", ".*"}, {nullptr, nullptr}, {}},
        {&propPortStatusAll, {"/MEDIA/PORTS/VIDEO", "/STATUS.*"}, {nullptr, nullptr}, {}},
        {&propPortEmbeddedAudioAll,
         {"/MEDIA/PORTS/VIDEO", "/EMBEDDEDAUDIO.*"},
         {nullptr, nullptr},
         {}},
        {&propSignalType, {"/MEDIA/PORTS/VIDEO", "/STATUS.SignalType"}, {nullptr, nullptr}, {}},
        {&propColorSpace, {"/MEDIA/PORTS/VIDEO", "/STATUS.ColorSpace"}, {nullptr, nullptr}, {}},
        {&propColorDepth, {"/MEDIA/PORTS/VIDEO", "/STATUS.ColorDepth"}, {nullptr, nullptr}, {}},
        {&propActiveHdcpVersion,
         {"/MEDIA/PORTS/VIDEO", "/STATUS.ActiveHdcpVersion"},
         {nullptr, nullptr},
         {{"0", "Off"}, {"1", "HDCP 1.4"}, {"2", "HDCP 2.2"}}},
        {&propEmbeddedAudioPresent,
         {"/MEDIA/PORTS/VIDEO", "/STATUS.EmbeddedAudioPresent"},
         {nullptr, nullptr},
         {}},
        {&propActiveResolution,
         {"/MEDIA/PORTS/VIDEO", "/STATUS.ActiveResolution"},
         {nullptr, nullptr},
         {}},
        {&propPixelClock, {"/MEDIA/PORTS/VIDEO", "/STATUS.PixelClock"}, {nullptr, nullptr}, {}},
        {&propScrambling, {"/MEDIA/PORTS/VIDEO", "/STATUS.Scrambling"}, {nullptr, nullptr}, {}},
        {&propTmdsClockRate,
         {"/MEDIA/PORTS/VIDEO", "/STATUS.TmdsClockRate"},
         {nullptr, nullptr},
         {{"false", "1/10"}, {"true", "1/40"}}},
        {&propEmbeddedAudioSignalPresent,
         {"/MEDIA/PORTS/VIDEO", "/EMBEDDEDAUDIO.SignalPresent"},
         {nullptr, nullptr},
         {}},
        {&propEmbeddedAudioType,
         {"/MEDIA/PORTS/VIDEO", "/EMBEDDEDAUDIO.AudioType"},
         {nullptr, nullptr},
         {}},
        {&propOutConversion420,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.Conversion"},
         {nullptr, nullptr},
         {{"OFF", "Passthrough"},
          {"420", "4:4:4 to 4:2:0"},
          {"LEFT", "Left part"},
          {"RIGHT", "Right part"}}},
        {&propOutConversion422,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.Conversion"},
         {nullptr, nullptr},
         {{"OFF", "Passthrough"}, {"422", "4:4:4 to 4:2:2"}}},
        {&propOutSignalType,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.ForcedSignalType"},
         {nullptr, nullptr},
         {{"AUTO", "Auto"}, {"HDMI", nullptr}, {"DVI", nullptr}}},
        {&propInHdcpVersion,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.HdcpVersion"},
         {nullptr, nullptr},
         {{"0", "Disable"},
          {"1", "HDCP 1.4 only"},
          {"2", "HDCP 2.2 or HDCP 1.4"},
          {"3", "High Value mode"}}},
        {&propInHdcpVersionReduced,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.HdcpVersion"},
         {nullptr, nullptr},
         {{"0", "Disable"}, {"2", "HDCP 2.2 or HDCP 1.4"}, {"3", "High Value mode"}}},
        {&propInHotplug,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.EnableHPD"},
         {nullptr, nullptr},
         {{"AUTO", "Auto"}, {"ON", "Forced On"}, {"OFF", "Forced Off"}}},
        {&propInHotplugAutoOff,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.EnableHPD"},
         {nullptr, nullptr},
         {{"AUTO", "Auto"}, {"OFF", "Forced Off"}}},
        {&propInHotplugOnOff,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.EnableHPD"},
         {nullptr, nullptr},
         {{"ON", "Forced On"}, {"OFF", "Forced Off"}}},
        {&propInDpMaxLaneCount,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.DpMaxLaneCount"},
         {nullptr, nullptr},
         {{"1", nullptr}, {"2", nullptr}, {"4", nullptr}}},
        {&propInDpMaxLinkRate,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.DpMaxLinkRate"},
         {nullptr, nullptr},
         {{"RBR", nullptr}, {"HBR", nullptr}, {"HBR2", nullptr}}},
        {&propPowerEnable,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.EnablePower"},
         {nullptr, nullptr},
         {{"true", "Enable"}, {"false", "Disable"}}},
        {&propInTestPattern,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.TpgMode"},
         {nullptr, nullptr},
         {{"0", "Off"}, {"1", "On"}}},
        {&propInConversion,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.Conversion"},
         {nullptr, nullptr},
         {{"OFF", "Off"}, {"422", "RGB to YUV422"}, {"420", "RGB to YUV420"}}},
        {&propInAnalogAudioMode,
         {"/MEDIA/PORTS/VIDEO", "/ANALOGAUDIO.AudioMode"},
         {nullptr, nullptr},
         {{"OFF", "Disable"}, {"HDMI", "Video"}, {"ANALOG", "Analog input"}}},
        {&propInEmbeddedAudioMode,
         {"/MEDIA/PORTS/VIDEO", "/EMBEDDEDAUDIO.AudioMode"},
         {nullptr, nullptr},
         {{"OFF", "Disable"}, {"HDMI", "Video"}}},
        {&propInAnalogGain, {"/MEDIA/PORTS/VIDEO", "/ANALOGAUDIO.Gain"}, {nullptr, nullptr}, {}},
        {&propOutScrambling,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.ForcedScrambling"},
         {nullptr, nullptr},
         {{"AUTO", "Auto"}, {"ON", "Forced On"}, {"OFF", "Forced Off"}}},
        {&propOutTmdsClockRate,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.ForcedHdmi2TmdsClockRate"},
         {nullptr, nullptr},
         {{"AUTO", "Auto"}, {"OFF", "Forced 1/10"}, {"ON", "Forced 1/40"}}},
        {&propOutHdcpMode,
         {"/MEDIA/PORTS/VIDEO", "/SETTINGS.HdcpMode"},
         {nullptr, nullptr},
         {{"AUTO", "Depends on input"}, {"ALWAYS", "Max. possible"}}},
        {&propOutAudioModeHdmi,
         {"/MEDIA/PORTS/VIDEO", "/EMBEDDEDAUDIO.AudioMode"},
         {nullptr, nullptr},
         {{"OFF", "Off"},
          {"HDMI", "HDMI Only"},
          {"ANALOG", "Analog Only"},
          {"HDMI+ANALOG", "HDMI and Analog"}}},
        {&propOutAudioModeDp,
         {"/MEDIA/PORTS/VIDEO", "/EMBEDDEDAUDIO.AudioMode"},
         {nullptr, nullptr},
         {{"OFF", "Off"},
          {"HDMI", "DP Only"},
          {"ANALOG", "Analog Only"},
          {"HDMI+ANALOG", "DP and Analog"}}},
        {&propAnalogMute,
         {"/MEDIA/PORTS/VIDEO", "/ANALOGAUDIO.Mute"},
         {nullptr, nullptr},
         {{"false", "Unmuted"}, {"true", "Muted"}}},
        {&propAnalogVolumePercent,
         {"/MEDIA/PORTS/VIDEO", "/ANALOGAUDIO.VolumePercent"},
         {"/MEDIA/PORTS/VIDEO", "/ANALOGAUDIO:stepVolumePercent"},
         {}},
        {&propAnalogVolumeDb,
         {"/MEDIA/PORTS/VIDEO", "/ANALOGAUDIO.VolumedB"},
         {"/MEDIA/PORTS/VIDEO", "/ANALOGAUDIO:stepVolumedB"},
         {}},
        {&propAnalogBalance,
         {"/MEDIA/PORTS/VIDEO", "/ANALOGAUDIO.Balance"},
         {"/MEDIA/PORTS/VIDEO", "/ANALOGAUDIO:stepBalance"},
         {}},
        // Uptime and EDIDs: the instance is the EDID's node path or the piece after "/EDID".
        {&propUptime, {"/MANAGEMENT/DATETIME.Uptime", nullptr}, {nullptr, nullptr}, {}},
        {&propEdidNode, {"/EDID", ""}, {nullptr, nullptr}, {}},
        {&propEdidManufacturer, {"", ".Manufacturer"}, {nullptr, nullptr}, {}},
        {&propEdidPreferredResolution, {"", ".PreferredResolution"}, {nullptr, nullptr}, {}},
        {&propEdidMonitorName, {"", ".MonitorName"}, {nullptr, nullptr}, {}},
        {&propEdidAudioInfo, {"", ".AudioInfo"}, {nullptr, nullptr}, {}},
        // Health: the board parts follow "/SYS" and the board ("/IB1").
        {&propBoardTemperature0, {"/SYS", "/HEALTH.Temperature0"}, {nullptr, nullptr}, {}},
        {&propBoardVoltage0_5V0, {"/SYS", "/HEALTH.Voltage0_5V0"}, {nullptr, nullptr}, {}},
        {&propBoardVoltage1_5V0, {"/SYS", "/HEALTH.Voltage1_5V0"}, {nullptr, nullptr}, {}},
        {&propBoardVoltage2_3V3, {"/SYS", "/HEALTH.Voltage2_3V3"}, {nullptr, nullptr}, {}},
        {&propBoardVoltage3_1V3, {"/SYS", "/HEALTH.Voltage3_1V3"}, {nullptr, nullptr}, {}},
        {&propBoardVoltage4_1V0, {"/SYS", "/HEALTH.Voltage4_1V0"}, {nullptr, nullptr}, {}},
        {&propBoardVoltage5_3V3, {"/SYS", "/HEALTH.Voltage5_3V3"}, {nullptr, nullptr}, {}},
        {&propBoardVoltage6_1V2, {"/SYS", "/HEALTH.Voltage6_1V2"}, {nullptr, nullptr}, {}},
        {&propBoardVoltage7_1V1, {"/SYS", "/HEALTH.Voltage7_1V1"}, {nullptr, nullptr}, {}},
        {&propBoardVoltage8_1V5, {"/SYS", "/HEALTH.Voltage8_1V5"}, {nullptr, nullptr}, {}},
        {&propBoardVoltage9_2V5, {"/SYS", "/HEALTH.Voltage9_2V5"}, {nullptr, nullptr}, {}},
        {&propBoardVoltage10_3V3, {"/SYS", "/HEALTH.Voltage10_3V3"}, {nullptr, nullptr}, {}},
        {&propBoardVoltage11_3V3, {"/SYS", "/HEALTH.Voltage11_3V3"}, {nullptr, nullptr}, {}},
        {&propCecuVoltage0_5V0, {"/SYS/CECU/HEALTH.Voltage0_5V0", nullptr}, {nullptr, nullptr}, {}},
        {&propCecuVoltage2_1V8, {"/SYS/CECU/HEALTH.Voltage2_1V8", nullptr}, {nullptr, nullptr}, {}},
        {&propCecuVoltage2_1V2, {"/SYS/CECU/HEALTH.Voltage2_1V2", nullptr}, {nullptr, nullptr}, {}},
        {&propCecuTemperature0, {"/SYS/CECU/HEALTH.Temperature0", nullptr}, {nullptr, nullptr}, {}},
        {&propHsmbVoltage0_3V3, {"/SYS/HSMB/HEALTH.Voltage0_3V3", nullptr}, {nullptr, nullptr}, {}},
        {&propHsmbVoltage1_2V5, {"/SYS/HSMB/HEALTH.Voltage1_2V5", nullptr}, {nullptr, nullptr}, {}},
        {&propHsmbVoltage1_12V0,
         {"/SYS/HSMB/HEALTH.Voltage1_12V0", nullptr},
         {nullptr, nullptr},
         {}},
        {&propHsmbTemperature0, {"/SYS/HSMB/HEALTH.Temperature0", nullptr}, {nullptr, nullptr}, {}},
        {&propHsmbTemperature1, {"/SYS/HSMB/HEALTH.Temperature1", nullptr}, {nullptr, nullptr}, {}},
        {&propHsmbTemperature2, {"/SYS/HSMB/HEALTH.Temperature2", nullptr}, {nullptr, nullptr}, {}},
        // Crosspoint and operating state.
        {&propSourcePortStatus,
         {"/MEDIA/XP/VIDEO.SourcePortStatus", nullptr},
         {nullptr, nullptr},
         {}},
        {&propDestinationPortStatus,
         {"/MEDIA/XP/VIDEO.DestinationPortStatus", nullptr},
         {nullptr, nullptr},
         {}},
        {&propDestinationConnectionStatus,
         {"/MEDIA/XP/VIDEO.DestinationConnectionStatus", nullptr},
         {nullptr, nullptr},
         {}},
        {&propControlLock, {"/SYS/CECU/LCD.ControlLock", nullptr}, {nullptr, nullptr}, {}},
        {&propAutoTake, {"/SYS/CECU/LCD.AutoTake", nullptr}, {nullptr, nullptr}, {}},
        {&propOperation, {"/MANAGEMENT/POWER.Operation", nullptr}, {nullptr, nullptr}, {}},
        {&propUpdateInProgress,
         {"/SYS/UPDATE.BoardUpdateInProgress", nullptr},
         {nullptr, nullptr},
         {}},
        {&propBootloaderProgress,
         {"/MANAGEMENT/BOOTLOADER.Progress", nullptr},
         {nullptr, nullptr},
         {}},
        // Preset buttons 1 to 8.
        {&propPresetButton1AssignedPreset,
         {"/MEDIA/PRESET.Button1AssignedPreset", nullptr},
         {nullptr, nullptr},
         {}},
        {&propPresetButton2AssignedPreset,
         {"/MEDIA/PRESET.Button2AssignedPreset", nullptr},
         {nullptr, nullptr},
         {}},
        {&propPresetButton3AssignedPreset,
         {"/MEDIA/PRESET.Button3AssignedPreset", nullptr},
         {nullptr, nullptr},
         {}},
        {&propPresetButton4AssignedPreset,
         {"/MEDIA/PRESET.Button4AssignedPreset", nullptr},
         {nullptr, nullptr},
         {}},
        {&propPresetButton5AssignedPreset,
         {"/MEDIA/PRESET.Button5AssignedPreset", nullptr},
         {nullptr, nullptr},
         {}},
        {&propPresetButton6AssignedPreset,
         {"/MEDIA/PRESET.Button6AssignedPreset", nullptr},
         {nullptr, nullptr},
         {}},
        {&propPresetButton7AssignedPreset,
         {"/MEDIA/PRESET.Button7AssignedPreset", nullptr},
         {nullptr, nullptr},
         {}},
        {&propPresetButton8AssignedPreset,
         {"/MEDIA/PRESET.Button8AssignedPreset", nullptr},
         {nullptr, nullptr},
         {}},
    };
    // Returning a reference is sound because the vector is static; both callers walk the same rows
    // without copying them.
    return entries;
}

}  // namespace

// Meant to run once. Nothing here clears a property first, so a second run would call addOption
// again for options already added.
void initProperties()
{
    // Goes strictly from first row to last; another order would change which property ends up
    // registered for a shared path.
    for (const Entry& entry : table()) {
        fill(entry);
    }
}

// Collects the addresses from the table and not from the properties, so it works even before
// initProperties, though the objects then have no paths yet.
std::vector<Bx3Property*> tableProperties()
{
    std::vector<Bx3Property*> properties;
    properties.reserve(table().size());
    for (const Entry& entry : table()) {
        // The pointers refer to the global objects, so the caller must not delete them, and they
        // stay valid for as long as those globals live.
        properties.push_back(entry.property);
    }
    // The caller gets a vector of its own and can sort or shorten it without affecting the table.
    return properties;
}
