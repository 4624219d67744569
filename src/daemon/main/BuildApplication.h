#pragma once

#include "daemon/ApplicationBase.h"

#include <memory>

class ArgumentParser;

// The application class of this build. Each program links exactly one
// definition: the builds share the entry point and differ only here.
std::unique_ptr<ApplicationBase> createBuildApplication(ArgumentParser* parser);
