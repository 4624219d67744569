/*
 * Shows one switch port as a node of the tree, with its traffic counters as properties and one
 * method that refreshes them together. addPortNode() is the way in: it looks up the PHY and the
 * port, creates the node, registers it for link changes, adds it to the parent and initialises it.
 * The constructor builds one property per row of kCounters and gives it a reader that leads back
 * to port_. Switch, PHY and port are only pointed to, so they have to outlive the node.
 */
#include "network/Marvell88EE6176SwitchPortNode.h"

#include "network/EthernetLinkHandlerThread.h"
#include "network/Marvell88EE6176.h"

using Stats = Marvell88EE6176;

// In each row the number is the count of switch counters in the braces after it, so both have to
// change together: RxDropCounter says 6 and lists six. Rows can share a counter: inFcsErrors
// stands in RxDropCounter and in RxCrcCounter, so adding the two properties would take it twice.
// The constructor walks all kCounterCount rows, so a new row needs that constant raised as well.
const SwitchCounterProperty::Row Marvell88EE6176SwitchPortNode::kCounters[kCounterCount] = {
    {"RxCounter",
     "[<number_of_packets_received>] Number of packets received",
     3,
     {Stats::inUnicast, Stats::inBroadcasts, Stats::inMulticasts}},
    {"TxCounter",
     "[<number_of_packets_transmitted>] Number of packets transmitted",
     3,
     {Stats::outUnicast, Stats::outBroadcasts, Stats::outMulticasts}},
    {"RxDropCounter",
     "[<number_of_packets_dropped>] Number of dropped packets",
     6,
     {Stats::inUndersize, Stats::inFragments, Stats::inOversize, Stats::inJabber,
      Stats::inReceiveErrors, Stats::inFcsErrors}},
    {"RxCrcCounter",
     "[<number_of_packets_crc_err>] Number of packets with CRC error received",
     1,
     {Stats::inFcsErrors}},
    {"RxFragmentCounter",
     "[<number_of_fragments_received>] Number of fragments received",
     1,
     {Stats::inFragments}},
    {"InGoodOctets", "Num of good recieved frames.", 1, {Stats::inGoodOctetsLow}},
    {"InBadOctets", "Num of bad recieved frames.", 1, {Stats::inBadOctets}},
    {"InUnicast", "Num of good Unicast recieved frames.", 1, {Stats::inUnicast}},
    {"InBroadcast", "Num of good Broadcast recieved frames.", 1, {Stats::inBroadcasts}},
    {"InMulticast", "Num of good Multicast recieved frames.", 1, {Stats::inMulticasts}},
    {"OutOctets", "Num of sent frames.", 1, {Stats::outOctetsLow}},
    {"OutUnicast", "Num of sent Unicast frames.", 1, {Stats::outUnicast}},
    {"OutBroadcast", "Num of sent Broadcast frames.", 1, {Stats::outBroadcasts}},
    {"OutMulticast", "Num of sent Multicast frames.", 1, {Stats::outMulticasts}},
};

Marvell88EE6176SwitchPortNode::Marvell88EE6176SwitchPortNode(BasicEthernetPhy* phy,
                                                             Marvell88EE6176SwitchPort* port,
                                                             bool changeable, const char* name)
    : BasicEthernetPhyNode(phy, changeable, name),
      port_(port),
      refreshAll_("refreshAll", this, &Marvell88EE6176SwitchPortNode::refreshAll, 0)
{
    // No capture before a read: each counter as the switch holds it.
    const SwitchCounterProperty::Reader reader = [this](unsigned counter, uint32_t* value) {
        // The property hands over a plain number from its row; the cast restores the type that
        // readCounter() takes. The lambda holds this, so it can be called only while the node
        // exists.
        return port_->readCounter(static_cast<Marvell88EE6176::StatsPtr>(counter), false, value);
    };
    for (unsigned i = 0; i < kCounterCount; ++i) {
        // The property gets the address of the static row, and addProperty() a bare pointer;
        // counters_ keeps the ownership.
        counters_[i] = std::make_unique<SwitchCounterProperty>(&kCounters[i], reader);
        addProperty(counters_[i].get());
    }
    refreshAll_.setManual("Refresh all counters");
    addMethod(&refreshAll_);
}

Marvell88EE6176SwitchPortNode::~Marvell88EE6176SwitchPortNode() = default;

Marvell88EE6176SwitchPortNode* Marvell88EE6176SwitchPortNode::createNode(
    BasicEthernetPhy* phy, Marvell88EE6176SwitchPort* port, bool changeable, const char* name)
{
    return new Marvell88EE6176SwitchPortNode(phy, port, changeable, name);
}

bool Marvell88EE6176SwitchPortNode::addPortNode(Bx3Node* parent, Marvell88EE6176* switch6176,
                                                uint8_t portNumber, const char* name,
                                                EthernetLinkHandlerThread* linkThread)
{
    // A null switch makes both pointers null, so the one check below covers a missing switch, PHY
    // or port.
    BasicEthernetPhy* phy = switch6176 != nullptr ? switch6176->getPhy(portNumber) : nullptr;
    Marvell88EE6176SwitchPort* port =
        switch6176 != nullptr ? switch6176->getSwitchPort(portNumber) : nullptr;
    // Nothing has been created or registered yet, so false leaves the tree and the link thread as
    // they were.
    if (phy == nullptr || port == nullptr) {
        return false;
    }
    std::shared_ptr<Marvell88EE6176SwitchPortNode> node(createNode(phy, port, false, name));
    if (linkThread != nullptr) {
        // The link thread gets a bare pointer: the parent's share has to keep the node alive for
        // as long as changes can be reported to it.
        linkThread->addChangeHandler(phy, node.get());
    }
    parent->addChildNode(node);
    node->init();
    // True means that the node was created and added; it does not tell how init() went.
    return true;
}

Bx3ErrorCodes_t Marvell88EE6176SwitchPortNode::refreshAll(ArgumentList*, char* result,
                                                          unsigned int size)
{
    for (const std::unique_ptr<SwitchCounterProperty>& counter : counters_) {
        counter->refresh();
    }
    // With a size of 0 there is no room even for the terminator.
    if (result != nullptr && size != 0) {
        result[0] = '\0';
    }
    return BX3_OK;
}
