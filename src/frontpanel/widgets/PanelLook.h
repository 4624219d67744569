#pragma once

#include <QString>

class QApplication;

// The font files, relative to the folder that holds them (the program's
// working directory has them under "qt-base/font/"), in the order they are
// loaded. They provide the families RobotoBold, RobotoMedium, RobotoLight
// and FontAwesome that the style sheets name.
inline constexpr const char* kPanelFontFolder = "qt-base/font";
inline constexpr const char* kPanelFontFiles[] = {
    "Roboto-Bold-Kavri.ttf",  "Roboto-Medium-Kavri.ttf", "Roboto-Regular-Kavri.ttf",
    "Roboto-Light-Kavri.ttf", "fontawesome-webfont.ttf",
};
inline constexpr const char* kPanelStyleSheet = "*{ background-color: black}";
// The LCD.
inline constexpr int kLcdWidth = 320;
inline constexpr int kLcdHeight = 240;

// Adds the fonts of the folder (a file that cannot be added leaves its
// family unavailable) and sets the application's style sheet.
void applyPanelLook(QApplication& application, const QString& fontFolder);
