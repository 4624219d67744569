#pragma once

#include <QObject>
#include <QSet>

class InterfaceItem;
class QWidget;

// Widgets that are hovered, selected, shown and hidden together (a row's
// marker and caption, a footer item's glyph and word). It owns nothing;
// the order in which its members hear a call is not defined.
class Collection : public QObject
{
    Q_OBJECT

public:
    explicit Collection(QObject* parent = nullptr);

    void add(QWidget* widget);
    // Forgets a widget that goes away before the collection does.
    void removeWidget(QWidget* widget);
    void show(bool hidden);
    void hide();
    bool isHidden() const { return hidden_; }
    const QSet<QWidget*>& widgets() const { return widgets_; }

public slots:
    void normal();
    void hover();
    void select();

private:
    QSet<InterfaceItem*> items_;
    QSet<QWidget*> widgets_;
    bool hidden_ = false;
};
