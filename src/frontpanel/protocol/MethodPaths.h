/*
 * Holds the daemon paths that the panel calls, where the part before the colon is the node and the
 * part after it is the method.
 */
#pragma once

// The daemon's methods that the panel calls, and the EDID groups it lists.

inline constexpr const char* kNetworkApplySettingsPath = "/MANAGEMENT/NETWORK:applySettings";
inline constexpr const char* kNetworkSecurityApplySettingsPath =
    "/MANAGEMENT/NETWORK/SECURITY:applySettings";
inline constexpr const char* kFactoryDefaultsPath = "/SYS:factoryDefaults";
inline constexpr const char* kEdidSwitchPath = "/EDID:switch";
inline constexpr const char* kEdidSwitchAllPath = "/EDID:switchAll";
inline constexpr const char* kEdidCopyPath = "/EDID:copy";
inline constexpr const char* kCrosspointConnectPath = "/MEDIA/XP/VIDEO:connect";
inline constexpr const char* kCrosspointLockDestinationPath = "/MEDIA/XP/VIDEO:lockDestination";
inline constexpr const char* kCrosspointUnlockDestinationPath = "/MEDIA/XP/VIDEO:unlockDestination";
inline constexpr const char* kPowerWakeUpPath = "/MANAGEMENT/POWER:wakeUp";
inline constexpr const char* kPresetCreatePath = "/MEDIA/PRESET:create";
// "%1" is the preset's name.
inline constexpr const char* kPresetLoadPath = "/MEDIA/PRESET/%1:load";
// The name has to replace "%1" before the call: a preset named Show gives
// "/MEDIA/PRESET/Show:save".
inline constexpr const char* kPresetSavePath = "/MEDIA/PRESET/%1:save";

// Appended to "/EDID", in this order.
inline constexpr const char* kEdidRoot = "/EDID";
// Each suffix brings its own slash and kEdidRoot ends without one, so the first group is
// "/EDID/F".
inline constexpr const char* kEdidGroupSuffixes[] = {"/F", "/D", "/U", "/E"};
