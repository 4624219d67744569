/*
 * Gathers the health of the boards, modules and power drawers into one overall state and, for each
 * category, a list of devices with warnings and a list of those with errors. init links the
 * modules' and drawers' health nodes as children; the thread's ticks then read state texts from
 * the children by name. A tick collects its findings in a local Lists and writes them to the
 * properties at the end. Since children are looked up again each time, an absent one simply
 * contributes nothing.
 */
#include "health/ZarnHealthNode.h"

#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "health/HealthBoardSource.h"
#include "objecttree/PropertyText.h"
#include "objecttree/SymlinkNode.h"
#include "objecttree/SymlinkProperty.h"

#include <chrono>
#include <cstring>
#include <thread>

// The same names serve as child names here, so one index selects both a board's state in the
// source and its node.
const char* const* const ZarnHealthNode::ioBoards = HealthBoardSource::kBoardNames;

namespace {

// Indexed by severity: 0, 1 or 2, the only values severityOfText returns.
const char* const kOverallStates[] = {"OK", "Warning", "Error"};
// The drawer's texts its mirror under /HEALTH shows beside the health node's.
const char* const kDrawerMirrors[] = {"Status", "ProductName", "SerialNumber", "PartNumber"};
// How often the thread looks at its running flag while it waits.
constexpr unsigned int kWaitSlices = 10;

// 1 for a warning, 2 for an error, 0 for anything else.
uint8_t severityOfText(const std::string& text)
{
    // Accepts the number as well as the word. An empty text, which readText returns for a missing
    // property, falls through to 0.
    if (text == "1" || text == "Warning") {
        return 1;
    }
    if (text == "2" || text == "Error") {
        return 2;
    }
    return 0;
}

}  // namespace

ZarnHealthNode::ZarnHealthNode() : Bx3Node("HEALTH"), Thread("Health")
{
    overallHealthState_ =
        addList("OverallHealthState",
                "Equals the maximum value of the OverallHealthState parameter of each IO board, "
                "the CECU, the HSMB, the Power Tray 1 and Power Tray 2.");
    // The category indexes the rows of this table and of the manuals, so both must follow the
    // order of the Category values. Column 0 is the warning, column 1 the error.
    static const char* const kNames[categoryCount][2] = {{"TemperatureWarning", "TemperatureError"},
                                                         {"VoltageWarning", "VoltageError"},
                                                         {"CurrentWarning", "CurrentError"},
                                                         {"FanWarning", "FanError"},
                                                         {"PsuWarning", "PsuError"}};
    static const char* const kManuals[categoryCount][2] = {
        {"Contain a semi-colon separated list of the devices that have an active temperature "
         "warning.",
         "Contain a semi-colon separated list of the devices that have an active temperature "
         "error."},
        {"Contain a semi-colon separated list of the devices that have an active voltage "
         "warning.",
         "Contain a semi-colon separated list of the devices that have an active voltage error."},
        {"Contain a semi-colon separated list of the devices that have an active current "
         "related warning.",
         "Contain a semi-colon separated list of the devices that have an active current "
         "related error."},
        {"Contain a semi-colon separated list of the devices that have an active fan related "
         "warning.",
         "Contain a semi-colon separated list of the devices that have an active fan related "
         "error."},
        {"Contain a semi-colon separated list of the devices that have an active PSU related "
         "warning.",
         "Contain a semi-colon separated list of the devices that have an active PSU related "
         "error."}};
    for (unsigned int category = 0; category < categoryCount; ++category) {
        warnings_[category] = addList(kNames[category][0], kManuals[category][0]);
        errors_[category] = addList(kNames[category][1], kManuals[category][1]);
    }
}

ZarnHealthNode::~ZarnHealthNode()
{
    // The thread's ticks write to the list properties, so it must be stopped before these members
    // are destroyed.
    if (isRunning()) {
        stop();
    }
}

std::shared_ptr<PropertyText> ZarnHealthNode::addList(const char* name, const char* manual)
{
    // The length given here is the limit appendDevice keeps to, so a list is not cut in the middle
    // of a name.
    auto property = std::make_shared<PropertyText>(name, "", kListLength);
    property->setReadOnly(true);
    property->setManual(manual);
    addProperty(property);
    return property;
}

// Links only what exists at the time of the call, so the module and drawer nodes need their HEALTH
// children beforehand. Whatever is missing is skipped without an error.
void ZarnHealthNode::init()
{
    const std::shared_ptr<Bx3Node> system = ZarnNodeStructure::getInstance()->getSystemNode();
    if (!system) {
        return;
    }
    for (const char* module : {"CECU", "HSMB"}) {
        const std::shared_ptr<Bx3Node> node = system->getChildNode(module);
        const std::shared_ptr<Bx3Node> health = node ? node->getChildNode("HEALTH") : nullptr;
        if (health) {
            addChildNode(std::make_shared<SymlinkNode>(module, health));
        }
    }
    const std::shared_ptr<Bx3Node> combiner = system->getChildNode("POWERCOMBINER");
    if (combiner) {
        linkDrawer("POWERDRAWER1", combiner->getChildNode("POWERDRAWER1"));
        linkDrawer("POWERDRAWER2", combiner->getChildNode("POWERDRAWER2"));
    }
}

void ZarnHealthNode::linkDrawer(const char* name, const std::shared_ptr<Bx3Node>& drawer)
{
    const std::shared_ptr<Bx3Node> health = drawer ? drawer->getChildNode("HEALTH") : nullptr;
    if (!health) {
        return;
    }
    auto mirror = std::make_shared<SymlinkNode>(name, health);
    // These properties belong to the drawer node itself, not to its health node, so they are
    // linked one by one. Three of them are texts that PowerDrawerView adds; one that is absent at
    // this moment is left out of the mirror.
    for (const char* property : kDrawerMirrors) {
        std::shared_ptr<Property> target = drawer->getPropertyPointer(property);
        if (target) {
            mirror->addProperty(std::make_shared<SymlinkProperty>(property, target));
        }
    }
    // Added last, so the mirror already has its properties when it appears in the tree.
    addChildNode(mirror);
}

void ZarnHealthNode::main()
{
    while (isRunning()) {
        tick();
        // Sleeping in slices lets a stop take effect after at most one slice instead of a whole
        // period. The wait starts when the tick ends, so the tick's own duration adds to the
        // period.
        for (unsigned int slice = 0; slice < kWaitSlices && isRunning(); ++slice) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPeriodMs / kWaitSlices));
        }
    }
}

// Returns an empty text both for a missing property and for a failed conversion, so neither counts
// as a warning or an error.
std::string ZarnHealthNode::readText(Bx3Node* child, const char* property)
{
    const std::shared_ptr<Property> found = child->getPropertyPointer(property);
    if (!found) {
        return std::string();
    }
    char text[kStateTextSize] = {};
    if (found->writeValueToString(text, sizeof text) != BX3_OK) {
        return std::string();
    }
    return text;
}

void ZarnHealthNode::appendDevice(std::string& list, const char* device)
{
    // The extra character is the semicolon: "HSMB" needs 5. A name that does not fit whole is
    // dropped, though a shorter one after it may still be added.
    const size_t length = std::strlen(device) + 1;
    if (list.size() + length <= kListLength) {
        list.append(device).append(";");
    }
}

// Files the device under the category's warnings or errors according to one state text, never
// under both. It does not touch the overall state, which processOverallHealthState takes from the
// child's own property.
void ZarnHealthNode::processProperty(Bx3Node* child, const char* device, const char* property,
                                     Category category, Lists& lists)
{
    if (child == nullptr) {
        return;
    }
    const std::string text = readText(child, property);
    uint8_t severity = severityOfText(text);
    // A drawer's state speaks its own words; read by the words alone, the
    // PSU lists could never name a drawer.
    if (category == psu && text == "No power") {
        severity = 1;
    } else if (category == psu && text == "Fail") {
        severity = 2;
    }
    if (severity == 1) {
        appendDevice(lists.warnings[category], device);
    } else if (severity == 2) {
        appendDevice(lists.errors[category], device);
    }
}

void ZarnHealthNode::processOverallHealthState(Bx3Node* child, Lists& lists)
{
    if (child == nullptr) {
        return;
    }
    const uint8_t severity = severityOfText(readText(child, "OverallHealthState"));
    // Keeps the maximum, so the order of the children does not matter: severities 1, 0 and 2 leave
    // 2, shown as "Error".
    if (severity > lists.overall) {
        lists.overall = severity;
    }
}

void ZarnHealthNode::aggregateBoards(Lists& lists)
{
    HealthBoardSource& boards = HealthBoardSource::get();
    // A board link that is down gives no board a say.
    if (!boards.isBoardCommunicationGood()) {
        return;
    }
    for (unsigned int index = 0; index < HealthBoardSource::kBoardCount; ++index) {
        // Boards in any other state are passed over, so the texts on their nodes affect neither
        // the lists nor the overall state.
        if (!HealthBoardSource::isInitializingOrOperational(boards.getBoardState(index))) {
            continue;
        }
        // May be null when the board has no node here; the helpers below check for that.
        const std::shared_ptr<Bx3Node> child = getChildNode(ioBoards[index]);
        processProperty(child.get(), ioBoards[index], "TemperatureState", temperature, lists);
        processProperty(child.get(), ioBoards[index], "VoltageState", voltage, lists);
        processOverallHealthState(child.get(), lists);
    }
}

void ZarnHealthNode::tick()
{
    // The first kSilentTicks ticks only count, so the properties keep the empty text they were
    // created with until evaluation begins.
    if (startUpCounter_ < kSilentTicks) {
        ++startUpCounter_;
        return;
    }
    // Starts afresh at each tick, so nothing carries over from the one before. Devices are listed
    // in the order they are processed: boards, CECU, HSMB, then the drawers.
    Lists lists;
    aggregateBoards(lists);

    const std::shared_ptr<Bx3Node> cecu = getChildNode("CECU");
    processProperty(cecu.get(), "CECU", "TemperatureState", temperature, lists);
    processProperty(cecu.get(), "CECU", "VoltageState", voltage, lists);
    processOverallHealthState(cecu.get(), lists);

    const std::shared_ptr<Bx3Node> hsmb = getChildNode("HSMB");
    processProperty(hsmb.get(), "HSMB", "TemperatureState", temperature, lists);
    processProperty(hsmb.get(), "HSMB", "VoltageState", voltage, lists);
    processProperty(hsmb.get(), "HSMB", "FanState", fan, lists);
    processOverallHealthState(hsmb.get(), lists);

    // A drawer whose PowerDrawerState is "Fail" puts, for example, "POWERDRAWER1;" into PsuError.
    // The overall state follows only if the drawer's OverallHealthState reports it too.
    for (const char* name : {"POWERDRAWER1", "POWERDRAWER2"}) {
        const std::shared_ptr<Bx3Node> drawer = getChildNode(name);
        processProperty(drawer.get(), name, "TemperatureState", temperature, lists);
        processProperty(drawer.get(), name, "CurrentState", current, lists);
        processProperty(drawer.get(), name, "FanState", fan, lists);
        processProperty(drawer.get(), name, "PowerDrawerState", psu, lists);
        processOverallHealthState(drawer.get(), lists);
    }

    // Plain texts: always taken, cut to their length.
    (void)overallHealthState_->setValue(kOverallStates[lists.overall]);
    // Every list is written, including empty ones, which is how a device disappears once its
    // condition has cleared.
    for (unsigned int category = 0; category < categoryCount; ++category) {
        (void)warnings_[category]->setValue(lists.warnings[category].c_str());
        (void)errors_[category]->setValue(lists.errors[category].c_str());
    }
}
