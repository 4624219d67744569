/*
 * Checks that a pin object turns each operation into one call on its bank, with its own pin number
 * filled in. The recording bus logs calls as text and returns a preset result, so a table pairs
 * operations with their expected call and runs each for success and for failure.
 */
#include "runtime/hw/GpioBusPin.h"

#include "support/RecordingGpioBus.h"

#include <gtest/gtest.h>

namespace {

TEST(GpioBusPin, EachOperationIsTheBanksPinForm)
{
    struct Case
    {
        // Lambdas without captures convert to this plain pointer; taking Gpio& makes the calls go
        // through the base interface.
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
            // A new bus for each round, so the log holds this one operation alone.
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
    // The bank's own refusal is 1, as checked below, and the pin reports the same 0x12 as for any
    // bank failure of 1.
    EXPECT_EQ(pin.configureOutputMode(Gpio::openDrain).getValue(), 0x12u);
    EXPECT_EQ(pin.configurePushPullMode(Gpio::pullUp).getValue(), 0x12u);
    EXPECT_EQ(bus.configureOutputModeMask(0xFF, Gpio::pushPull).getValue(), 1u);
    EXPECT_EQ(bus.configurePushPullModeMask(0xFF, Gpio::noPull).getValue(), 1u);
    // Refused modes leave no entry in the call log.
    EXPECT_TRUE(bus.calls.empty());
}

}  // namespace
