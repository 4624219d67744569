/*
 * Loads the panel's fonts from the given folder into Qt's font database, then gives the whole
 * application one style sheet.
 */
#include "frontpanel/widgets/PanelLook.h"

#include <QApplication>
#include <QFontDatabase>

void applyPanelLook(QApplication& application, const QString& fontFolder)
{
    for (const char* file : kPanelFontFiles) {
        QFontDatabase::addApplicationFont(fontFolder + QLatin1Char('/') +
                                          QString::fromLatin1(file));
    }
    application.setStyleSheet(QString::fromLatin1(kPanelStyleSheet));
}
