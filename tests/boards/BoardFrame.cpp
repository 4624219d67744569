/*
 * Assembles a complete frame for tests from the simulated chassis, the real expander driver and
 * board manager, and a clock and timers the test controls. The constructor prepares the system
 * root, node structure, chassis and slots, then makes a fresh manager and gives it the clock,
 * timers and services. After that init() hands over the slot table and start() runs the manager
 * and reports the power as on. Seating goes to the chassis, while status and property reads go
 * through the local node tree, so a test sees a change once the manager has carried it there. The
 * waiting helpers poll and describe what they last saw when they give up.
 */
#include "BoardFrame.h"

#include "app/DeviceLabel.h"
#include "app/ZarnNodeStructure.h"
#include "boards/BoardHelper.h"
#include "boards/BoardNode.h"
#include "objecttree/NodeStructure.h"
#include "objecttree/Property.h"
#include "runtime/SystemRoot.h"
#include "sim/BoardSlots.h"

namespace board_frame {

constexpr const char* kControlAddress = "172.16.255.254";
// On the loopback device a /16 prefix makes the whole 172.16 range local, so the slot addresses
// need not be added one by one.
constexpr unsigned int kControlPrefix = 16;

timespec TestClock::getTimeSpec(unsigned int ms)
{
    // With the clock at 1000, a request for 1500 ms gives 2500, that is 2 s and 500000000 ns.
    const uint32_t at = nowMs_.load() + ms;
    return timespec{static_cast<time_t>(at / 1000), static_cast<long>(at % 1000) * 1000000L};
}

// Timers ------------------------------------------------------------------------

int ManualTimerService::registerTimer(CallbackInterface* callback, unsigned int)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A callback can be registered once; a second attempt returns -1 and is not counted.
    if (!callbacks_.insert(callback).second) {
        return -1;
    }
    ++registrations_;
    return 0;
}

void ManualTimerService::unregisterTimer(CallbackInterface* callback)
{
    std::lock_guard<std::mutex> guard(mutex_);
    callbacks_.erase(callback);
}

bool ManualTimerService::isRegistered(CallbackInterface* callback)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return callbacks_.count(callback) != 0;
}

// Counts successful registrations since construction. Unregistering does not lower it, so a
// callback that leaves and returns counts twice.
unsigned int ManualTimerService::getRegistrationCount()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return registrations_;
}

void ManualTimerService::tickAll(unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i) {
        std::set<CallbackInterface*> due;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // The ticks run on a copy and without the lock, so a callback may register or
            // unregister from inside tick(). One that is removed during a round can still get that
            // round's tick and must stay alive until then; one that is added waits for the next
            // round.
            due = callbacks_;
        }
        for (CallbackInterface* callback : due) {
            callback->tick();
        }
    }
}

// The log --------------------------------------------------------------------------

LogCollector::LogCollector()
    : reader_(bxr::SystemRoot::get() + "/dev/log"), thread_([this] {
          // The thread is the last member declared, so the reader, mutex, list and flag exist
          // before this loop uses them.
          while (running_.load()) {
              std::string line = reader_.receive(50);
              // An empty result is not kept and leads back to the flag check, which is how the
              // loop comes to its end.
              if (!line.empty()) {
                  std::lock_guard<std::mutex> guard(mutex_);
                  lines_.push_back(std::move(line));
              }
          }
      })
{}

LogCollector::~LogCollector()
{
    // Cleared before the join, which would otherwise wait for a loop that does not end.
    running_ = false;
    thread_.join();
}

std::vector<std::string> LogCollector::lines()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return lines_;
}

int LogCollector::count(const std::string& text)
{
    int found = 0;
    // Works on a copy of the list, so the reader thread is not held up by the search. A message
    // holding the text twice counts once.
    for (const std::string& line : lines()) {
        found += line.find(text) != std::string::npos ? 1 : 0;
    }
    return found;
}

::testing::AssertionResult LogCollector::waitFor(const std::string& text, int wanted, int timeoutMs)
{
    // More messages than wanted also pass, including old ones; clear() beforehand limits the count
    // to new ones.
    if (eventually([&] { return count(text) >= wanted; }, timeoutMs)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "waited " << timeoutMs << " ms for " << wanted << " log lines with \"" << text
           << "\"; saw " << count(text) << " in " << lines().size();
}

void LogCollector::clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    lines_.clear();
}

// The frame --------------------------------------------------------------------------

BoardFrame::BoardFrame() : BoardFrame(Options()) {}

BoardFrame::BoardFrame(const Options& options) : options_(options)
{
    // The chassis is built on the system root path below, so the root is prepared first.
    root.prepare("/etc/lighttpd/x");
    // This state is shared by the whole process, so what an earlier frame left behind is reset.
    // The manager is destroyed before it is fetched for the same reason.
    DeviceLabel::resetInstance();
    ZarnNodeStructure::init();
    chassis_ = std::make_unique<sim::SimChassis>(bxr::SystemRoot::get());
    chassis_->populateStandard();
    expanderDevice_ = std::make_unique<I2cDevice>(chassis_->findI2cBus("/dev/i2c-2"),
                                                  Max7314::kFrameAddress, &Max7314::I2cSettings);
    expanderDriver_ = std::make_unique<Max7314>(expanderDevice_.get());
    expanderDriver_->init().ignoreErrorCheck();
    expanderBus_ = std::make_shared<Max7314GpioBus>(expanderDriver_.get());

    // A constructor cannot use the fatal assertions, so a failure is recorded here and
    // construction goes on.
    EXPECT_TRUE(control.addLoopbackAddress(kControlAddress, kControlPrefix));
    std::vector<sim::BoardSlots::Slot> slots;
    for (unsigned int i = 0; i < options_.count; ++i) {
        const BoardDescriptor& row = options_.rows[i];
        // In emulation the board is served at a calculated address instead of the row's own.
        // init() passes the same flag to the manager, so both sides go by the same addresses.
        slots.push_back(
            {BoardHelper::generateName(row.type, row.slot),
             options_.emulation ? BoardManager::calculateEmulatedBoardIP(row.ip) : row.ip, row.pin,
             row.slot});
    }
    // init() makes the same choice for the manager, with a null pointer in place of the empty
    // path. The two must agree for the manager to reach the boards.
    chassis_->boardSlots()->configure(slots, options_.controlNamespace ? control.getPath() : "");

    BoardManager::destroyInstance();
    manager = BoardManager::getInstance();
    manager->setClock(&clock);
    if (options_.manualTimers) {
        manager->setTimerService(&timers);
    } else {
        EXPECT_EQ(TimerService::getInstance()->start(), 0);
    }
    manager->setServices(options_.services);
}

BoardFrame::~BoardFrame()
{
    // The manager is stopped and destroyed before the chassis, because its boards are linked to
    // the emulators the chassis owns.
    stop();
    BoardManager::destroyInstance();
    if (!options_.manualTimers) {
        TimerService::getInstance()->stop();
    }
    chassis_.reset();
    ZarnNodeStructure::destroyInstance();
    DeviceLabel::resetInstance();
}

int BoardFrame::init()
{
    return manager->init(expanderBus_, nullptr, nullptr, options_.rows, options_.count, nullptr,
                         options_.controlNamespace ? control.getPath() : nullptr,
                         options_.emulation);
}

void BoardFrame::start()
{
    EXPECT_EQ(manager->start(), 0);
    manager->event_PowerEnabled();
    started_ = true;
}

void BoardFrame::stop()
{
    // The flag lets a test stop the frame itself; the destructor's second call then does nothing.
    if (started_) {
        manager->stop();
        started_ = false;
    }
}

Board* BoardFrame::board(const std::string& name) const
{
    // An unknown name gives null. The board stays owned by the manager, so the pointer must not be
    // used after the frame is gone.
    for (const std::unique_ptr<Board>& board : manager->getBoards()) {
        if (name == board->getId()) {
            return board.get();
        }
    }
    return nullptr;
}

std::string BoardFrame::get(const std::string& path, const std::string& property) const
{
    std::shared_ptr<Bx3Node> node = NodeStructure::getInstance()->getNode(NodePath(path.c_str()));
    // Shared: a mounted node makes its property proxies on demand.
    std::shared_ptr<Property> found =
        node != nullptr ? node->getPropertyPointer(property.c_str()) : nullptr;
    std::string text;
    // A missing node, a missing property and a failed read give the same text. An empty result
    // therefore means a property that exists and is empty.
    if (found == nullptr || found->getValueText(text) != BX3_OK) {
        return "<none>";
    }
    return text;
}

std::string BoardFrame::status(const std::string& name) const
{
    return get("/SYS/" + name, "Status");
}

::testing::AssertionResult BoardFrame::waitForStatus(const std::string& name,
                                                     const std::string& wanted, int timeoutMs) const
{
    // Kept outside the polling function so that a miss reports the value last compared, not a
    // newer one.
    std::string last;
    if (eventually(
            [&] {
                last = status(name);
                return last == wanted;
            },
            timeoutMs)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "waited " << timeoutMs << " ms for " << name
                                         << " to be " << wanted << "; it was " << last;
}

std::string BoardFrame::seat(const std::string& slot, const std::string& kind,
                             const sim::BoardEmulator::Identity& identity)
{
    return chassis_->boardSlots()->seat(slot, kind, identity);
}

std::string BoardFrame::unseat(const std::string& slot)
{
    return chassis_->boardSlots()->unseat(slot);
}

sim::BoardEmulator* BoardFrame::emulator(const std::string& slot)
{
    return chassis_->boardSlots()->board(slot);
}

sim::Max7314Chip& BoardFrame::expander()
{
    // This is the chip on the bus the driver was given in the constructor, so a test can see what
    // the driver wrote and change what it reads.
    return *chassis_->findChip<sim::Max7314Chip>("i2c-2", sim::Max7314Chip::kAddress7);
}

}  // namespace board_frame
