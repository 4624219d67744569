/*
 * Turns the boards the daemon reports into health rows. On connecting it asks for "/SYS"; each
 * node whose path holds a board name is opened and its Status read, and answers and later values
 * alike pass through handleBoardStatus, which creates or deletes the board's sub-screen. boards_
 * holds the sub-screens this list must delete, while the base class keeps only guarded pointers to
 * them.
 */
#include "frontpanel/screens/ScreenBoardsHealth.h"

#include "frontpanel/widgets/DataLine.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace {

const QRegularExpression& boardName()
{
    // Not anchored: it finds the name anywhere in a path, such as "IB3" in "/SYS/IB3.Status".
    static const QRegularExpression pattern(QStringLiteral("([IO]B|LS)[0-9]+"));
    return pattern;
}

// The slots' order: the input boards, then the output boards, then the
// low-speed boards, each kind by number.
std::pair<int, int> slotOrder(const QString& name)
{
    static const QStringList kinds = {QStringLiteral("IB"), QStringLiteral("OB"),
                                      QStringLiteral("LS")};
    // "IB2" gives {0, 2} and "IB10" gives {0, 10}, so IB2 comes first, where a comparison as text
    // would put IB10 before it.
    return {kinds.indexOf(name.left(2)), name.mid(2).toInt()};
}

}  // namespace

ScreenBoardsHealth::ScreenBoardsHealth(QWidget* parent) : ScreenBasicHealth(parent) {}

ScreenBoardsHealth::~ScreenBoardsHealth()
{
    // Done here because the base destructor can no longer reach this class's clearEntries or
    // boards_.
    closeAllNodes();
    clearEntries();
}

void ScreenBoardsHealth::connectionStateChanged(bool connected)
{
    if (connected) {
        get(QStringLiteral("/SYS"));
    }
    ScreenBasicHealth::connectionStateChanged(connected);
}

void ScreenBoardsHealth::nodeReceived(const QString& path)
{
    if (!boardName().match(path).hasMatch()) {
        return;
    }
    openNode(path);
    get(path + QStringLiteral(".Status"));
}

void ScreenBoardsHealth::propertyReceived(const QString& path, const QString& value)
{
    if (!handleBoardStatus(path, value)) {
        ScreenBasicHealth::propertyReceived(path, value);
    }
}

void ScreenBoardsHealth::valueReceived(const QString& path, const QString& value)
{
    if (!handleBoardStatus(path, value)) {
        ScreenBasicHealth::valueReceived(path, value);
    }
}

bool ScreenBoardsHealth::handleBoardStatus(const QString& path, const QString& value)
{
    const QRegularExpressionMatch match = boardName().match(path);
    if (!match.hasMatch()) {
        return false;
    }
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || path.mid(dot + 1) != QLatin1String("Status")) {
        return false;
    }
    // For "/SYS/IB3.Status" the match starts at 5 and the dot is at 8, which leaves "IB3".
    const QString name = path.mid(match.capturedStart(), dot - match.capturedStart());
    const bool operational = value == QLatin1String("Operational");
    ScreenBasicHealth* child = submenu(name);
    // A status that repeats what is already listed matches neither branch and leaves the row
    // alone.
    if (child != nullptr && !operational) {
        removeSubmenu(name);
        boards_.removeOne(child);
        // Closes the board's node and drops its answers still on the way.
        delete child;
        if (rows().isEmpty()) {
            setHealthStatus(unknown);
        }
    } else if (child == nullptr && operational) {
        auto* board = new ScreenBasicHealth(parentWidget());
        boards_.append(board);
        // With IB1, IB3 and OB1 listed, IB2 gets place 1; its row is appended last and then moved
        // there.
        const int place = slotPlace(name);
        addSubmenu(name, board);
        moveRow(rows().last(), place);
        board->addHealthNode(QStringLiteral("/HEALTH/") + name);
    }
    return true;
}

int ScreenBoardsHealth::slotPlace(const QString& name) const
{
    int place = 0;
    for (const DataLine* row : rows()) {
        if (slotOrder(row->name()) < slotOrder(name)) {
            ++place;
        }
    }
    return place;
}

void ScreenBoardsHealth::clearEntries()
{
    // The rows go before the sub-screens they open, and boards_ is emptied first so that it never
    // holds a deleted one.
    const QList<ScreenBasicHealth*> boards = boards_;
    boards_.clear();
    ScreenBasicHealth::clearEntries();
    qDeleteAll(boards);
}
