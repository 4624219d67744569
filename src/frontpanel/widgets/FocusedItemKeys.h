#pragma once

// What a key means to an item that holds the focus (a wheel or the slider):
// the encoder's slow and fast turns, the panel's Return and Escape, and Alt.
enum class FocusedItemKey { None, Up, Down, FastUp, FastDown, Commit, Cancel, EndProgram };

FocusedItemKey focusedItemKey(int key);

// Steps of the wheels per key; the slider steps by its own step either way.
inline constexpr int kWheelStep = 1;
inline constexpr int kWheelFastStep = 10;
