#pragma once

#include <QLabel>
#include <QString>
#include <QVariant>

// A label whose text setter is virtual: every text the kit and the screens
// put into a label goes through setText, so a subclass can reformat it.
class StyledLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StyledLabel(QWidget* parent = nullptr);

    virtual void setText(const QString& text);
    void setStyleProperty(const char* name, const QVariant& value);
};
