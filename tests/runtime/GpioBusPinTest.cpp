#include "runtime/hw/GpioBusPin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A bank that records each call as "operation pin [level]" and answers `result`.
class RecordingGpioBus : public GpioBus
{
public:
    ErrorCode configureInputPin(uint8_t pin) override { return note("configureInputPin", pin); }
    ErrorCode configureInputMask(uint32_t) override { return note("configureInputMask", 0); }
    ErrorCode configureOutputPin(uint8_t pin, bool level) override
    {
        return note("configureOutputPin", pin, level);
    }
    ErrorCode configureOutputMask(uint32_t, uint32_t) override
    {
        return note("configureOutputMask", 0);
    }
    ErrorCode getDirectionPin(uint8_t pin, Gpio::Direction_t* d) override
    {
        *d = Gpio::output;
        return note("getDirectionPin", pin);
    }
    ErrorCode getStatePin(uint8_t pin, bool* level) override
    {
        *level = true;
        return note("getStatePin", pin);
    }
    ErrorCode getStateBus(uint32_t*) override { return note("getStateBus", 0); }
    ErrorCode getOutputStatePin(uint8_t pin, bool* level) override
    {
        *level = true;
        return note("getOutputStatePin", pin);
    }
    ErrorCode getOutputStateBus(uint32_t*) override { return note("getOutputStateBus", 0); }
    ErrorCode setStatePin(uint8_t pin, bool level) override
    {
        return note("setStatePin", pin, level);
    }
    ErrorCode setStateBus(uint32_t) override { return note("setStateBus", 0); }
    ErrorCode setStateMask(uint32_t, uint32_t) override { return note("setStateMask", 0); }

    std::vector<std::string> calls;
    unsigned result = 0;

private:
    ErrorCode note(const char* name, uint8_t pin, int level = -1)
    {
        std::string call = std::string(name) + " " + std::to_string(pin);
        if (level >= 0) {
            call += " " + std::to_string(level);
        }
        calls.push_back(call);
        return ErrorCode(result);
    }
};

TEST(GpioBusPin, EachOperationIsTheBanksPinForm)
{
    struct Case
    {
        ErrorCode (*operation)(Gpio&);
        const char* call;
    } cases[] = {
        {[](Gpio& g) { return g.configureInput(); }, "configureInputPin 7"},
        {[](Gpio& g) { return g.configureOutput(true); }, "configureOutputPin 7 1"},
        {[](Gpio& g) {
             Gpio::Direction_t d;
             return g.getDirection(&d);
         },
         "getDirectionPin 7"},
        {[](Gpio& g) {
             bool s;
             return g.getState(&s);
         },
         "getStatePin 7"},
        {[](Gpio& g) {
             bool s;
             return g.getOutputState(&s);
         },
         "getOutputStatePin 7"},
        {[](Gpio& g) { return g.set(); }, "setStatePin 7 1"},
        {[](Gpio& g) { return g.clear(); }, "setStatePin 7 0"},
        {[](Gpio& g) { return g.setState(true); }, "setStatePin 7 1"},
        {[](Gpio& g) { return g.setState(false); }, "setStatePin 7 0"},
    };
    for (const Case& c : cases) {
        for (unsigned busResult : {0u, 1u}) {
            RecordingGpioBus bus;
            bus.result = busResult;
            GpioBusPin pin(&bus, 7);
            const ErrorCode result = c.operation(pin);
            ASSERT_EQ(bus.calls.size(), 1u) << c.call;
            EXPECT_EQ(bus.calls[0], c.call);
            // A failure of the bank comes back with 2 on top: 0x12.
            EXPECT_EQ(result.getValue(), busResult == 0 ? 0u : 0x12u) << c.call;
        }
    }
}

TEST(GpioBusPin, OutputAndPullModesAreNotSupported)
{
    RecordingGpioBus bus;
    GpioBusPin pin(&bus, 3);
    EXPECT_EQ(pin.configureOutputMode(Gpio::openDrain).getValue(), 0x12u);
    EXPECT_EQ(pin.configurePushPullMode(Gpio::pullUp).getValue(), 0x12u);
    EXPECT_EQ(bus.configureOutputModeMask(0xFF, Gpio::pushPull).getValue(), 1u);
    EXPECT_EQ(bus.configurePushPullModeMask(0xFF, Gpio::noPull).getValue(), 1u);
    EXPECT_TRUE(bus.calls.empty());
}

}  // namespace
