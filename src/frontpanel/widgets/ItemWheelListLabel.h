#pragma once

#include "frontpanel/widgets/ItemLabel.h"

#include <QStringList>

class QKeyEvent;

// A wheel over a list of texts: selected, it takes the keys and steps
// through the options; Return keeps the shown option, Escape shows the
// saved one again.
class ItemWheelListLabel : public ItemLabel
{
    Q_OBJECT

public:
    ItemWheelListLabel(QWidget* parent, bool wrap);

    void clear();
    int count() const { return options_.size(); }
    QStringList options() const { return options_; }
    void setCurrent(const QString& text);
    void addOption(const QString& text);
    void insertOption(const QString& before, const QString& text);
    void setOptions(const QStringList& options);
    void step(int delta);

signals:
    void signalScrolled();

private slots:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool wrap_;
    QStringList options_;
    QString savedText_;
};
