/*
 * Asks for the frame's part number on each new connection and maps the answer to a variant. A
 * value and an error line both end in identify, so users such as PresetManager, which wait for its
 * signal, can go on in either case.
 */
#include "frontpanel/panel/VariantManager.h"

#include "frontpanel/protocol/PropertyTable.h"

#include <QCoreApplication>

namespace {
VariantManager* theVariantManager = nullptr;
}  // namespace

VariantManager* VariantManager::instance()
{
    if (theVariantManager == nullptr) {
        theVariantManager = new VariantManager();
        // The flag outlives reset, so a later instance does not register the routine again.
        static bool routineAdded = false;
        if (!routineAdded) {
            qAddPostRoutine(&VariantManager::reset);
            routineAdded = true;
        }
    }
    return theVariantManager;
}

void VariantManager::reset()
{
    // The destructor clears the pointer; deleting null does nothing.
    delete theVariantManager;
}

VariantManager::~VariantManager()
{
    if (theVariantManager == this) {
        theVariantManager = nullptr;
    }
}

void VariantManager::connectionStateChanged(bool connected)
{
    // A loss leaves variant_ at the last identified frame.
    if (connected) {
        get(propPartNumber.readPath());
    }
}

void VariantManager::handleValue(const QString& path, const QString& value)
{
    if (path == propPartNumber.readPath()) {
        // Not a number: 0, the default variant.
        identify(frameVariantOfPartNumber(value.toUInt(nullptr, 10)));
    }
}

void VariantManager::errorReceived(const QString& path, const QString&)
{
    if (path == propPartNumber.readPath()) {
        identify(&kDefaultFrameVariant);
    }
}

void VariantManager::identify(const FrameVariant* variant)
{
    // Stored before the signal, because receivers read variant() while handling it.
    variant_ = variant;
    emit variantIdentified();
}
