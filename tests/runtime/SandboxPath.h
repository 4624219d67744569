#pragma once

#include "runtime/SystemRoot.h"

#include <string>

// A file name inside this test program's sandbox.
inline std::string sandboxPath(const std::string& name)
{
    return bxr::SystemRoot::get() + "/" + name;
}
