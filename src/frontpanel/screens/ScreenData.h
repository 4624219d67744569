#pragma once

#include "frontpanel/protocol/Bx3Sink.h"
#include "frontpanel/screens/Screen.h"

#include <QHash>
#include <QList>
#include <QMultiMap>
#include <QPointer>
#include <QString>

class Bx3Property;
class DataLine;
class MyScroll;
class PropertyDisplayLabel;

// A screen whose body is a scrolling list of rows: a caption, perhaps a
// screen that opens when the row is selected, perhaps value widgets that
// show live properties of the daemon. While it is the top screen it has
// read its properties and holds their nodes open, and it hands every
// answer and change to the widgets that show that path. A value the daemon
// no longer has (its property or node deleted, or an error answered) shows
// as unknown; a node that comes back is read again.
class ScreenData : public Screen, public Bx3Sink
{
    Q_OBJECT

public:
    // The answer of an identity record that is not there.
    static constexpr const char* kPlaceholderVersion = "0.0.0b0";

    explicit ScreenData(QWidget* parent = nullptr);
    ~ScreenData() override;

    DataLine* addRow(const QString& caption, Screen* target);
    DataLine* addPropertyRow(const QString& caption, Bx3Property* property, Screen* target,
                             PropertyDisplayLabel* valueWidget = nullptr);
    DataLine* addHeadingRow(const QString& text);
    DataLine* buildRow(DataLine* row, const QString& caption, Screen* target, int captionSpan);
    void removeRow(const QString& name);
    void removeRow(DataLine* row);
    void removeAllRows();
    // Puts the row at the index of the list (its place on the LCD and in
    // the cursor's order); the cursor starts over, as after an added row.
    void moveRow(DataLine* row, int index);
    void watchProperty(Bx3Property* property);
    const QList<DataLine*>& rows() const { return rows_; }
    MyScroll* scroll() const { return scroll_; }

    void getProperties();
    void openNodes();
    void closeNodes();

    void setActive(bool active) override;
    void propertyReceived(const QString& path, const QString& value) override;
    void propertyChanged(const QString& path, const QString& value) override;
    void propertyRemoved(const QString& path) override;
    void errorReceived(const QString& path, const QString& line) override;
    void childAdded(const QString& node, const QString& child) override;
    void childRemoved(const QString& node, const QString& child) override;
    void nodeAdded(const QString& node) override;
    void nodeRemoved(const QString& node) override;
    virtual void setInstance(const QString& instance);
    virtual void answerReceived(const QString& path, const QString& value);
    virtual void valueReceived(const QString& path, const QString& value);
    // The daemon has no value for the path: its widgets show it unknown.
    virtual void valueLost(const QString& path);

protected:
    // Every path whose value the screen shows: the read paths of its value
    // widgets and of its watched properties.
    virtual QStringList shownPaths() const;
    // True when one event of the daemon's connection is being handled (the
    // lines of a read, the connection's gain or loss): burstEnded() follows
    // once it is.
    bool deferToBurstEnd();
    // What the rows' changes of a burst left to do: the list's size.
    virtual void burstEnded();
    void showEvent(QShowEvent* event) override;

private slots:
    void clicked(QObject* row);
    void childFinished();
    void endBurst();

private:
    // What the row's target needs of the row, by the target's class.
    static void handRowTo(DataLine* row, Screen* target);
    DataLine* addTargetRow(const QString& caption, Screen* target);
    void removeRowAt(int index);
    // Out of the list, the cursor and the answers' paths; its widgets stay.
    DataLine* takeRowAt(int index);
    // Takes the row's widgets out of the grid and deletes them and it.
    void deleteRow(DataLine* row);
    void deleteDoomedRows();
    // The grid and the widgets of rows gone, a piece per turn of the event
    // loop.
    void postSweep();
    void sweep();
    // A grid of removed rows alone makes way for an empty one.
    void renewDoomedGrid();
    // Deletes the widgets of rows gone until enough() holds.
    template <typename Enough>
    void deleteDoomedWidgets(Enough enough);
    // Places the row's widgets in a new grid row below the others.
    void placeInGrid(DataLine* row, int captionSpan);
    // The list's size after a change of its rows, now or at the burst's end.
    void rowsChanged();
    void relayout();
    // A new grid holding the rows from its first row on.
    void compactGrid();
    void rebuildPathMap();
    // Every property of a value widget, then every watched one, that has a
    // read path; `each` gets the read path.
    template <typename Each>
    void forEachReadPath(Each each) const;
    // One request per distinct read path, or per distinct node.
    template <typename Send>
    void requestPass(bool byNode, Send send);
    // Every read path of the node or of a node below it.
    QStringList readPathsAtOrBelow(const QString& node) const;
    void loseNode(const QString& node);
    void readNodeAgain(const QString& node);

    QList<DataLine*> rows_;
    QList<int> placeholderNumbers_;
    MyScroll* scroll_;
    QList<Bx3Property*> watchedProperties_;
    QMultiMap<QString, QWidget*> pathMap_;
    QHash<DataLine*, QMetaObject::Connection> targetConnections_;
    bool relayoutPending_ = false;
    // Rows removed in the burst being handled, their widgets still there.
    QList<DataLine*> doomed_;
    QList<QPointer<QWidget>> doomedWidgets_;
    bool gridDoomed_ = false;
    bool sweepPosted_ = false;
};
