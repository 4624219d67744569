// The front panel's entry: builds the process-wide objects, wires them in a
// fixed order and only then makes the first connection attempt, so every
// receiver hears the first connection. One thread: the event loop.
#include "InputChoice.h"
#include "frontpanel/panel/ControlLockFilter.h"
#include "frontpanel/panel/FrontLogic.h"
#include "frontpanel/panel/FrontPanelObjects.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/PropertyTable.h"

#include <QApplication>
#include <QFontDatabase>
#include <QString>

namespace {

// Relative to the working directory. The style sheets name the families
// RobotoBold, RobotoMedium, RobotoLight and FontAwesome.
const char* const kFontFiles[] = {
    "qt-base/font/Roboto-Bold-Kavri.ttf",    "qt-base/font/Roboto-Medium-Kavri.ttf",
    "qt-base/font/Roboto-Regular-Kavri.ttf", "qt-base/font/Roboto-Light-Kavri.ttf",
    "qt-base/font/fontawesome-webfont.ttf",
};

// The frame the buttons are laid out for: 24 sources and 24 destinations.
constexpr int kFrameType24Ports = 4;

const char* const kStyleSheet = "*{ background-color: black}";

void loadFonts()
{
    // A file that cannot be added leaves its family unavailable; nothing
    // else depends on it.
    for (const char* file : kFontFiles) {
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (!selectInputDevices()) {
        return 1;
    }
    initProperties();
    loadFonts();

    FrontPanelObjects objects;
    application.setStyleSheet(QString::fromLatin1(kStyleSheet));
    // Before any key can arrive: the panel keys never reach a screen.
    application.installEventFilter(objects.lockFilter());
    objects.connectSignals();
    objects.frontLogic()->createLayout(kFrameType24Ports);

    objects.bx3()->connectToServer();
    return application.exec();
}
