/*
 * Puts a drawer's presence flag, its UID child and links to four of that child's texts on a node,
 * and keeps them current from the drawer's stateChanged event. The constructor creates the flag
 * and the child before it subscribes, because the handler uses both without a check.
 */
#include "health/PowerDrawerView.h"

#include "health/ZarnPowerDrawerUidView.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/SymlinkProperty.h"

PowerDrawerView::PowerDrawerView(PowerDrawer& drawer, const std::shared_ptr<Bx3Node>& node)
    : drawer_(drawer), node_(node)
{
    if (!node) {
        return;
    }
    seated_ = std::make_shared<PropertyBool>("Seated");
    seated_->setReadOnly(true);
    seated_->setManual("[true | false] PowerDrawer is present.");
    node->addProperty(seated_);
    uidView_ = std::make_shared<ZarnPowerDrawerUidView>(drawer_);
    node->addChildNode(uidView_);
    drawer_.stateChanged.addDelegate<PowerDrawerView, &PowerDrawerView::onSteatedChanged>(this);
    for (const char* name : kMirrored) {
        auto mirror = std::make_shared<SymlinkProperty>(
            name, uidView_->getProperty(name)->getSharedPointer());
        node->addProperty(mirror);
        mirrors_.push_back(mirror);
    }
}

PowerDrawerView::~PowerDrawerView()
{
    // seated_ is null exactly when the constructor got no node, and then nothing was subscribed or
    // added.
    if (!seated_) {
        return;
    }
    drawer_.stateChanged.removeDelegate<PowerDrawerView, &PowerDrawerView::onSteatedChanged>(this);
    // The node is held weakly and may be gone already; then there is nothing to take the
    // properties off.
    if (const std::shared_ptr<Bx3Node> node = node_.lock()) {
        for (const std::shared_ptr<Property>& mirror : mirrors_) {
            node->removeProperty(mirror);
        }
        node->removeChildNode(uidView_);
        node->removeProperty(seated_);
    }
}

void PowerDrawerView::onSteatedChanged(PowerDrawer::Id id, PowerDrawer::State state)
{
    if (id != drawer_.getId()) {
        return;
    }
    uidView_->onSteatedChanged(id, state);
    (void)seated_->setValue(state == PowerDrawer::present);  // a plain bool: always taken
}
