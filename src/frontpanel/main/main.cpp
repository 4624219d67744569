// The front panel's entry: builds the process-wide objects, wires them in a
// fixed order and only then makes the first connection attempt, so every
// receiver hears the first connection. One thread: the event loop.
#include "DisplayChoice.h"
#include "InputChoice.h"
#include "frontpanel/panel/ControlLockFilter.h"
#include "frontpanel/panel/FrameVariant.h"
#include "frontpanel/panel/FrontLogic.h"
#include "frontpanel/panel/FrontPanelObjects.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/screens/Pool.h"
#include "frontpanel/screens/ScreenLoadPreset.h"
#include "frontpanel/screens/ScreenSavePreset.h"
#include "frontpanel/widgets/PanelLook.h"

#include <QApplication>
#include <QCoreApplication>
#include <QString>

namespace {

// The frame the buttons are laid out for until the daemon tells which one
// it is: 24 sources and 24 destinations.
constexpr int kFrameType24Ports = FrameVariant::kLayout24Ports;

}  // namespace

int main(int argc, char** argv)
{
    prepareDisplay();
    QApplication application(argc, argv);
    if (!selectInputDevices()) {
        return 1;
    }
    initProperties();
    // The fonts are read relative to the working directory.
    applyPanelLook(application, QString::fromLatin1(kPanelFontFolder));
    startDisplay();

    FrontPanelObjects objects;
    Pool* pool = Pool::instance();
    // Before any key can arrive: the panel keys never reach a screen.
    application.installEventFilter(objects.lockFilter());
    QCoreApplication::processEvents();
    pool->createScreens();
    objects.connectSignals({pool, screenLoadPreset, screenSavePreset});
    objects.frontLogic()->createLayout(kFrameType24Ports);

    objects.bx3()->connectToServer();
    return application.exec();
}
