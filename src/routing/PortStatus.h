#pragma once

#include <atomic>
#include <cstdint>

// The status a physical port carries: the word its board reports and the
// crosspoint's own signal detection. Board threads write the word, the
// crosspoint (under its mutex) writes the flag, and the status texts read
// both without that mutex, hence the atomics.
class PortStatus
{
public:
    // Bits 2 and 3: signal present when both are set.
    static constexpr uint16_t kSignalPresentMask = 0x000C;
    // What the word holds while no board has reported.
    static constexpr uint16_t kNothingReported = 0xFFFF;

    PortStatus() = default;
    virtual ~PortStatus() = default;
    PortStatus(const PortStatus&) = delete;
    PortStatus& operator=(const PortStatus&) = delete;

    bool capableToMeasureProperty(uint16_t mask) const;
    bool capableToMeasureSignalPresent() const;
    // The board's word, unless the board cannot measure signal presence:
    // then the crosspoint's detection fills bits 2 and 3.
    uint16_t getAggregatedPortStatus() const;

    uint32_t getPortGuiStatus() const { return guiStatus_; }
    uint16_t getPortStatusIOCard() const { return ioCardStatus_.load(std::memory_order_relaxed); }
    void setPortStatusIOCard(uint16_t word)
    {
        ioCardStatus_.store(word, std::memory_order_relaxed);
    }
    bool getPortStatusXP() const { return xpSignal_.load(std::memory_order_relaxed); }
    void setPortStatusXP(bool signal) { xpSignal_.store(signal, std::memory_order_relaxed); }

private:
    // Nothing in the system changes it.
    const uint32_t guiStatus_ = 0;
    std::atomic<uint16_t> ioCardStatus_{kNothingReported};
    std::atomic<bool> xpSignal_{false};
};
