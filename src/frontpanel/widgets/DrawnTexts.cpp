/*
 * Collects the label texts a reader would see under a root widget. Hidden, empty and glyph labels
 * are dropped, as are those clipped away entirely. The rest are sorted by height, grouped into
 * lines and sorted from left to right within each line.
 */
#include "frontpanel/widgets/DrawnTexts.h"

#include "frontpanel/widgets/IconGlyphs.h"

#include <QLabel>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

struct DrawnText
{
    QRect rect;
    QString text;
};

// The part of the widget that its ancestors up to the root leave in view,
// in the root's coordinates.
QRect visibleRect(const QWidget* widget, const QWidget* root)
{
    QRect rect(widget->mapTo(root, QPoint(0, 0)), widget->size());
    // Each ancestor can cut off a further part, so the rectangles are intersected one by one, all
    // in the root's coordinates.
    for (const QWidget* parent = widget->parentWidget(); parent != nullptr && parent != root;
         parent = parent->parentWidget()) {
        rect &= QRect(parent->mapTo(root, QPoint(0, 0)), parent->size());
    }
    return rect & root->rect();
}

}  // namespace

QStringList drawnTexts(const QWidget* root)
{
    std::vector<DrawnText> found;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // Visibility is judged relative to the root, so the texts are found even while the root
        // itself is not shown.
        if (!label->isVisibleTo(root) || label->text().isEmpty() ||
            IconGlyphs::isGlyphText(label->text())) {
            continue;
        }
        const QRect rect = visibleRect(label, root);
        if (!rect.isEmpty()) {
            found.push_back({rect, label->text()});
        }
    }
    std::sort(found.begin(), found.end(), [](const DrawnText& a, const DrawnText& b) {
        return a.rect.center().y() < b.rect.center().y();
    });
    // A line: the labels whose middles lie within the first label's height.
    QStringList texts;
    for (size_t start = 0; start < found.size();) {
        size_t end = start + 1;
        // Comparing with the line's first label, not the previous one, keeps a line from creeping
        // downwards. If the first label has top 10 and height 20, its bottom is 29: a label with
        // its middle at 25 joins the line, one at 30 starts the next.
        while (end < found.size() && found[end].rect.center().y() <= found[start].rect.bottom()) {
            ++end;
        }
        std::sort(found.begin() + static_cast<std::ptrdiff_t>(start),
                  found.begin() + static_cast<std::ptrdiff_t>(end),
                  [](const DrawnText& a, const DrawnText& b) { return a.rect.x() < b.rect.x(); });
        for (size_t i = start; i < end; ++i) {
            texts.append(found[i].text);
        }
        start = end;
    }
    return texts;
}
