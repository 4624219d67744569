#pragma once

#include "frontpanel/protocol/Bx3Property.h"

#include <vector>

// The panel's knowledge of the daemon's tree: one process-wide property per
// path it reads, sets or calls, with the texts the LCD shows for its values.
// They are built empty and filled once by initProperties, before any screen
// or manager exists; screens set the instance of the shared ones before use.
// Several port properties share a read path until an instance is set: the
// path map then names the one filled last.

// Fills every property below, in this order: read path, method path,
// options; each is registered under its read path.
void initProperties();
// The properties initProperties fills, in its order.
std::vector<Bx3Property*> tableProperties();

// Network.
extern Bx3Property propEmpty;
extern Bx3Property propDhcpEnabled;
extern Bx3Property propStaticIpAddress;
extern Bx3Property propStaticNetworkMask;
extern Bx3Property propStaticGatewayAddress;
extern Bx3Property propIpAddress;
extern Bx3Property propNetworkMask;
extern Bx3Property propGatewayAddress;
extern Bx3Property propMacAddress;
extern Bx3Property propLinkStatus;
extern Bx3Property propSecureMode;

// Serial port, date and time, display, frame identity.
extern Bx3Property propSerialEnabled;
extern Bx3Property propSerialBaudrate;
extern Bx3Property propSerialProtocol;
extern Bx3Property propCurrentTime;
extern Bx3Property propLcdBrightness;
extern Bx3Property propLcdMessage;
extern Bx3Property propBuzzerEnabled;
extern Bx3Property propSerialNumber;
extern Bx3Property propPartNumber;

// Controller identity and power supplies.
extern Bx3Property propHwVersion;
extern Bx3Property propAddonHwVersion0;
extern Bx3Property propAddonHwVersion1;
extern Bx3Property propAddonHwVersion2;
extern Bx3Property propAddonHwVersion3;
extern Bx3Property propAddonHwVersion6;
extern Bx3Property propAddonHwVersion7;
extern Bx3Property propAddonHwVersion10;
extern Bx3Property propAddonHwVersion11;
extern Bx3Property propAddonHwVersion4;
extern Bx3Property propAddonHwVersion5;
extern Bx3Property propAddonHwVersion8;
extern Bx3Property propAddonHwVersion9;
extern Bx3Property propAddonHwVersion12;
extern Bx3Property propAddonHwVersion13;
extern Bx3Property propFirmwareVersion;
extern Bx3Property propAdditionalFirmwareVersion1;
extern Bx3Property propAdditionalFirmwareVersion2;
extern Bx3Property propAdditionalFirmwareVersion3;
extern Bx3Property propAdditionalFirmwareVersion4;
extern Bx3Property propAdditionalFirmwareVersion5;
extern Bx3Property propAdditionalFirmwareVersion6;
extern Bx3Property propAdditionalFirmwareVersion7;
extern Bx3Property propAdditionalFirmwareVersion8;
extern Bx3Property propAdditionalFirmwareVersion9;
extern Bx3Property propAdditionalFirmwareVersion10;
extern Bx3Property propPsu1;
extern Bx3Property propPsu2;

// Ports, below /MEDIA/PORTS/VIDEO: the instance names the port ("/I3").
extern Bx3Property propPortAll;
extern Bx3Property propPortStatusAll;
extern Bx3Property propPortEmbeddedAudioAll;
extern Bx3Property propSignalType;
extern Bx3Property propColorSpace;
extern Bx3Property propColorDepth;
extern Bx3Property propActiveHdcpVersion;
extern Bx3Property propEmbeddedAudioPresent;
extern Bx3Property propActiveResolution;
extern Bx3Property propPixelClock;
extern Bx3Property propScrambling;
extern Bx3Property propTmdsClockRate;
extern Bx3Property propEmbeddedAudioSignalPresent;
extern Bx3Property propEmbeddedAudioType;
extern Bx3Property propOutConversion420;
extern Bx3Property propOutConversion422;
extern Bx3Property propOutSignalType;
extern Bx3Property propInHdcpVersion;
extern Bx3Property propInHdcpVersionReduced;
extern Bx3Property propInHotplug;
extern Bx3Property propInHotplugAutoOff;
extern Bx3Property propInHotplugOnOff;
extern Bx3Property propInDpMaxLaneCount;
extern Bx3Property propInDpMaxLinkRate;
extern Bx3Property propPowerEnable;
extern Bx3Property propInTestPattern;
extern Bx3Property propInConversion;
extern Bx3Property propInAnalogAudioMode;
extern Bx3Property propInEmbeddedAudioMode;
extern Bx3Property propInAnalogGain;
extern Bx3Property propOutScrambling;
extern Bx3Property propOutTmdsClockRate;
extern Bx3Property propOutHdcpMode;
extern Bx3Property propOutAudioModeHdmi;
extern Bx3Property propOutAudioModeDp;
extern Bx3Property propAnalogMute;
extern Bx3Property propAnalogVolumePercent;
extern Bx3Property propAnalogVolumeDb;
extern Bx3Property propAnalogBalance;

// Uptime and EDIDs: the instance is the EDID's node path or the piece after "/EDID".
extern Bx3Property propUptime;
extern Bx3Property propEdidNode;
extern Bx3Property propEdidManufacturer;
extern Bx3Property propEdidPreferredResolution;
extern Bx3Property propEdidMonitorName;
extern Bx3Property propEdidAudioInfo;

// Health: the board parts follow "/SYS" and the board ("/IB1").
extern Bx3Property propBoardTemperature0;
extern Bx3Property propBoardVoltage0_5V0;
extern Bx3Property propBoardVoltage1_5V0;
extern Bx3Property propBoardVoltage2_3V3;
extern Bx3Property propBoardVoltage3_1V3;
extern Bx3Property propBoardVoltage4_1V0;
extern Bx3Property propBoardVoltage5_3V3;
extern Bx3Property propBoardVoltage6_1V2;
extern Bx3Property propBoardVoltage7_1V1;
extern Bx3Property propBoardVoltage8_1V5;
extern Bx3Property propBoardVoltage9_2V5;
extern Bx3Property propBoardVoltage10_3V3;
extern Bx3Property propBoardVoltage11_3V3;
extern Bx3Property propCecuVoltage0_5V0;
extern Bx3Property propCecuVoltage2_1V8;
extern Bx3Property propCecuVoltage2_1V2;
extern Bx3Property propCecuTemperature0;
extern Bx3Property propHsmbVoltage0_3V3;
extern Bx3Property propHsmbVoltage1_2V5;
extern Bx3Property propHsmbVoltage1_12V0;
extern Bx3Property propHsmbTemperature0;
extern Bx3Property propHsmbTemperature1;
extern Bx3Property propHsmbTemperature2;

// Crosspoint and operating state.
extern Bx3Property propSourcePortStatus;
extern Bx3Property propDestinationPortStatus;
extern Bx3Property propDestinationConnectionStatus;
extern Bx3Property propControlLock;
extern Bx3Property propAutoTake;
extern Bx3Property propOperation;
extern Bx3Property propUpdateInProgress;
extern Bx3Property propBootloaderProgress;

// Preset buttons 1 to 8.
extern Bx3Property propPresetButton1AssignedPreset;
extern Bx3Property propPresetButton2AssignedPreset;
extern Bx3Property propPresetButton3AssignedPreset;
extern Bx3Property propPresetButton4AssignedPreset;
extern Bx3Property propPresetButton5AssignedPreset;
extern Bx3Property propPresetButton6AssignedPreset;
extern Bx3Property propPresetButton7AssignedPreset;
extern Bx3Property propPresetButton8AssignedPreset;
