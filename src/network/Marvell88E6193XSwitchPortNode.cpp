/*
 * Presents one switch port as a node: three link texts and ten traffic counters, plus a method
 * that announces them all. The node keeps no readings of its own. A link text asks the port for
 * its state on each getValue, and the counters are given one common reader function that leads to
 * the port's readCounter. The constructor creates the counter objects before it registers them,
 * because addProperty is handed their raw pointers while the node keeps ownership.
 */
#include "network/Marvell88E6193XSwitchPortNode.h"

#include "runtime/LockGuard.h"

#include <cstring>

namespace {

using Stats = Marvell88E6193X;

// By LinkSpeed.
const char* const kSpeedTexts[] = {"10Mbps", "100Mbps", "1Gbps", "10Gbps"};

// OutOctets is a member before the sent-frame counters but comes last on
// the node: the indexes of kCounters in the order they are added.
constexpr unsigned kAddOrder[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 6};

}  // namespace

// The number in each row is how many entries of the list that follows are in use, so it has to
// match the list: InBad names six counters, the others one. Rows are addressed by position, so
// inserting or moving one also means adapting kAddOrder and kCounterCount.
const SwitchCounterProperty::Row Marvell88E6193XSwitchPortNode::kCounters[kCounterCount] = {
    {"InUnicast", "Number of good Unicast received frames", 1, {Stats::inUnicast}},
    {"InBroadcast", "Number of good Broadcast received frames", 1, {Stats::inBroadcasts}},
    {"InMulticast", "Number of good Multicast received frames", 1, {Stats::inMulticasts}},
    {"InBad",
     "Number of all bad frames",
     6,
     {Stats::inUndersize, Stats::inFragments, Stats::inOversize, Stats::inJabber,
      Stats::inReceiveErrors, Stats::inFcsErrors}},
    {"InGoodOctets", "Number of all good received frame length", 1, {Stats::inGoodOctets}},
    {"InBadOctets", "Number of all bad received frame length", 1, {Stats::inBadOctets}},
    {"OutOctets", "Number of all sent frame length", 1, {Stats::outOctets}},
    {"OutUnicast", "Number of sent Unicast frames", 1, {Stats::outUnicast}},
    {"OutBroadcast", "Number of sent Broadcast frames", 1, {Stats::outBroadcasts}},
    {"OutMulticast", "Number of sent Multicast frames", 1, {Stats::outMulticasts}},
};

Marvell88E6193XSwitchPortNode::PropertyLinkText::PropertyLinkText(Field field,
                                                                  Marvell88E6193XSwitchPort* port)
    : PropertyText(field == link    ? "Link"
                   : field == speed ? "Speed"
                                    : "Duplexity",
                   "", kTextLength),
      field_(field),
      port_(port)
{
    setReadOnly(true);
    setManual(field == link    ? "Link state"
              : field == speed ? "Ethernet link speed"
                               : "Ethernet link duplexity");
}

Bx3ErrorCodes_t Marvell88E6193XSwitchPortNode::PropertyLinkText::getValue(char* buffer,
                                                                          unsigned int size)
{
    if (buffer == nullptr || size == 0) {
        return BX3_INTERNAL_ERROR;
    }
    bool linkUp = false;
    bool fullDuplex = false;
    Marvell88E6193XSwitchPort::LinkSpeed linkSpeed = Marvell88E6193XSwitchPort::speed10;
    // A failed read is turned into link down instead of an error, so Link gives "Down", Speed and
    // Duplexity give an empty text, and the caller still gets BX3_OK.
    if (port_->getLinkState(&linkUp, &fullDuplex, &linkSpeed).hasError()) {
        linkUp = false;
    }
    const char* text = "";
    if (field_ == link) {
        text = linkUp ? "Up" : "Down";
    } else if (linkUp && field_ == speed) {
        // The mask keeps the index within the four entries of kSpeedTexts whatever value the port
        // delivers.
        text = kSpeedTexts[linkSpeed & 3];
    } else if (linkUp) {
        text = fullDuplex ? "Full-duplex" : "Half-duplex";
    }
    std::strncpy(buffer, text, size - 1);
    // strncpy writes no terminator when the text fills the space, so the last byte is set here.
    // With size 1 the result is an empty string.
    buffer[size - 1] = '\0';
    return BX3_OK;
}

Marvell88E6193XSwitchPortNode::Marvell88E6193XSwitchPortNode(const char* name,
                                                             Marvell88E6193XSwitchPort* port)
    : Bx3Node(name),
      port_(port),
      link_(PropertyLinkText::link, port),
      speed_(PropertyLinkText::speed, port),
      duplexity_(PropertyLinkText::duplexity, port),
      refreshAll_("refreshAll", this, &Marvell88E6193XSwitchPortNode::refreshAll, 0)
{
    // The lambda captures this, so it may be called only while the node exists at the same
    // address.
    const SwitchCounterProperty::Reader reader = [this](unsigned counter, uint32_t* value) {
        return port_->readCounter(static_cast<Marvell88E6193X::StatsPtr>(counter), value);
    };
    for (unsigned i = 0; i < kCounterCount; ++i) {
        counters_[i] = std::make_unique<SwitchCounterProperty>(&kCounters[i], reader);
    }
    addProperty(&link_);
    addProperty(&speed_);
    addProperty(&duplexity_);
    for (unsigned index : kAddOrder) {
        addProperty(counters_[index].get());
    }
    refreshAll_.setManual("Refresh all counters");
    addMethod(&refreshAll_);
}

Marvell88E6193XSwitchPortNode::~Marvell88E6193XSwitchPortNode() = default;

Bx3ErrorCodes_t Marvell88E6193XSwitchPortNode::refreshAll(ArgumentList*, char* result,
                                                          unsigned int size)
{
    // Each announcement carries the value read at that moment.
    Property* members[3 + kCounterCount] = {&link_, &speed_, &duplexity_};
    for (unsigned i = 0; i < kCounterCount; ++i) {
        // Slots 0 to 2 hold the link texts, so counter 0 lands in slot 3 and counter 9 in slot 12.
        members[3 + i] = counters_[i].get();
    }
    for (Property* property : members) {
        property->requestUpdate();
    }
    if (result != nullptr && size != 0) {
        result[0] = '\0';
    }
    return BX3_OK;
}
