#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class Bx3Property;
class Collection;
class ItemLabel;
class QHBoxLayout;
class QWidget;
class Screen;

// One row of a list screen: its widgets, the property it is bound to, the
// screen it opens and the options handed to that screen. The list screen
// fills the public fields; nothing here is owned but by Qt parents.
class DataLine : public QObject
{
    Q_OBJECT

public:
    explicit DataLine(QObject* parent = nullptr);

    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    // Handed on to the bound property, when there is one.
    void setInstance(const QString& instance, int index);
    const QString& instance() const { return instance_; }
    int instanceIndex() const { return instanceIndex_; }

    // The first value widget shows the display text.
    void addValueWidget(QWidget* widget);
    void addWidget(QWidget* widget);
    QMap<QString, QString>& valueTexts() { return valueTexts_; }
    void setValueText(const QString& name, const QString& text);
    void setDisplayText(const QString& text);
    const QString& displayText() const { return displayText_; }
    void setCaption(const QString& text);

    Screen* target = nullptr;
    Bx3Property* boundProperty = nullptr;
    QString value;
    ItemLabel* caption = nullptr;
    ItemLabel* icon = nullptr;
    Collection* collection = nullptr;
    QHBoxLayout* valueLayout = nullptr;
    QList<QWidget*> valueWidgets;

private:
    QString instance_;
    QString displayText_;
    int instanceIndex_ = 0;
    QMap<QString, QString> valueTexts_;
    QString name_;
};
