// A simulated run: with a desktop (DISPLAY set, or under xvfb-run) the
// 320x240 window shows on the xcb platform, otherwise it runs offscreen; in
// both cases <sandbox>/sim/lcd.png and lcd.txt follow every change of it.
#include "DisplayChoice.h"

#include "frontpanel/widgets/LcdMirror.h"
#include "sim/Sandbox.h"

#include <QString>
#include <QtGlobal>

void prepareDisplay()
{
    // A platform the caller names wins.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return;
    }
    // A desktop that cannot be reached leaves the LCD offscreen.
    qputenv("QT_QPA_PLATFORM",
            qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb;offscreen");
}

void startDisplay()
{
    static LcdMirror mirror(QString::fromStdString(sim::Sandbox::chosenDirectory()) +
                            QStringLiteral("/sim"));
    qInfo("Simulated LCD: %s", qUtf8Printable(mirror.picturePath()));
}
