/*
 * Holds one process-wide root, stored without a trailing slash unless it is "/", so that resolve()
 * can prefix an absolute path by plain concatenation.
 */
#include "runtime/SystemRoot.h"

namespace bxr {

namespace {
std::string& rootStorage()
{
    static std::string root = "/";
    return root;
}
}  // namespace

void SystemRoot::set(const std::string& root)
{
    std::string normalised = root.empty() ? std::string("/") : root;
    // "/tmp/box//" becomes "/tmp/box"; the size check stops "/" from being emptied.
    while (normalised.size() > 1 && normalised.back() == '/') {
        normalised.pop_back();
    }
    rootStorage() = normalised;
}

const std::string& SystemRoot::get()
{
    return rootStorage();
}

std::string SystemRoot::resolve(const std::string& absolutePath)
{
    const std::string& root = rootStorage();
    if (root == "/" || absolutePath.empty() || absolutePath[0] != '/') {
        return absolutePath;
    }
    return root + absolutePath;
}

}  // namespace bxr
