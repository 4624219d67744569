#pragma once

// Decides, once per program, which hardware it runs on: the build links
// exactly one implementation (ZARN_PLATFORM sim or device). Called by the
// entry point before any thread starts; false when the platform cannot be set up.
bool selectPlatform();
