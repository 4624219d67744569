#pragma once

#include <QStringList>

class QWidget;

// The texts a widget shows, in reading order: every non-empty label that is
// visible and not clipped away inside it, top to bottom and, within a line,
// left to right. Icon glyphs are pictures and are left out.
QStringList drawnTexts(const QWidget* root);
