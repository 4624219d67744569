#pragma once

#include <QString>

class ItemLabel;
class QWidget;

// What the value editors draw alike: the number and option fields, the
// chevrons above and below them and the separators between them.
inline constexpr const char* kEditorFieldStyle =
    "*{ font-family: RobotoLight; font-size: 19px; color: #FFFFFF}"
    "*{ background-color: #2c2c2c}"
    "*[state=\"normal\"]{   border: 1px solid #000000}"
    "*[state=\"hovered\"]{  border: 1px solid #2d96e9}"
    "*[state=\"selected\"]{ border: 1px solid #2d96e9}";
inline constexpr const char* kEditorSeparatorStyle =
    "*{ font-family: RobotoLight; font-size: 19px; color: #FFFFFF}";

// A chevron of a field: it lights up with its column and is selected with
// it, but never takes the keys.
ItemLabel* makeEditorChevron(QWidget* parent, const QString& glyph);
