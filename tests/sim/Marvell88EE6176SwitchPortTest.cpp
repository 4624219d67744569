/*
 * Checks the driver's per-port object register by register against the simulated 88E6176. A test
 * puts a known value straight into the model, calls one setter or getter, and then compares the
 * register, the returned value or the logged accesses. Port n is internal device 0x10 + n, so port
 * 1 appears as 11 in the log. Most setters read the register, replace one field and write it back,
 * which is why the starting values have bits set outside that field. A fault on the bus shows that
 * a failed access neither writes a register nor touches an output.
 */
#include "network/Marvell88EE6176SwitchPort.h"

#include "SwitchFixture.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Port = Marvell88EE6176SwitchPort;

class Marvell88EE6176SwitchPortTest : public SwitchFixture
{
protected:
    // The driver returns null for a port it does not have, so n must be 0 to 6 here.
    Port& port(uint8_t n) { return *driver_->getSwitchPort(n); }
};

TEST_F(Marvell88EE6176SwitchPortTest, SettersReplaceTheirFieldAndKeepTheRest)
{
    // Each case gives the register before and after the call. Secure mode with both discards turns
    // 0x2080 into 0x2F80: the mode 3 goes into bits 11:10, the discards into bits 9 and 8, and
    // bits 13 and 7 stay. A VID of 0x1FFF without force gives 0xEFFF, because the VID is cut to 12
    // bits and its bit 12 must not leak into the force bit.
    struct Case
    {
        const char* name;
        std::function<ErrorCode(Port&)> set;
        uint8_t reg;
        uint16_t before;
        uint16_t after;
    } cases[] = {
        {"802.1Q fallback",
         [](Port& p) { return p.set8021QMode(Port::ieee8021QFallback, false, false); }, 8, 0x2080,
         0x2480},
        {"802.1Q secure, discards",
         [](Port& p) { return p.set8021QMode(Port::ieee8021QSecure, true, true); }, 8, 0x2080,
         0x2F80},
        {"jumbo", [](Port& p) { return p.setJumboMode(Port::jumbo1522); }, 8, 0x2080, 0x0080},
        {"egress floods", [](Port& p) { return p.setEgressFloods(Port::floodNoUnknownMulticast); },
         4, 0x007F, 0x0077},
        {"initial priority", [](Port& p) { return p.setInitialPriority(Port::priorityIp); }, 4,
         0x007F, 0x006F},
        {"egress mode", [](Port& p) { return p.setEgressMode(Port::egressTagged); }, 4, 0x007F,
         0x207F},
        {"frame mode", [](Port& p) { return p.setFrameMode(Port::frameDsa); }, 4, 0x007F, 0x017F},
        {"scheduling", [](Port& p) { return p.setSchedulingMode(Port::schedulingStrictPriority); },
         10, 0x8005, 0xB005},
        {"default VID", [](Port& p) { return p.setDefaultVid(100, true); }, 7, 0xE001, 0xF064},
        {"default VID, no force", [](Port& p) { return p.setDefaultVid(0x1FFF, false); }, 7, 0xF064,
         0xEFFF},
        {"frame priority", [](Port& p) { return p.setDefaultFramePriority(5); }, 7, 0x1064, 0xB064},
        {"PHY detect", [](Port& p) { return p.setPhyDetect(false); }, 0, 0x100F, 0x000F},
        {"VTU override", [](Port& p) { return p.setVtuPriOverride(true, false); }, 13, 0x0800,
         0x0400},
        {"VTU override 2", [](Port& p) { return p.setVtuPriOverride(false, true); }, 13, 0x0000,
         0x0800},
        {"forced link", [](Port& p) { return p.enableForcedLink(true, true); }, 1, 0x0003, 0x0033},
        {"RGMII delay", [](Port& p) { return p.setRgmiiDelay(true, false); }, 1, 0x7FFF, 0xBFFF},
        {"EtherType policy", [](Port& p) { return p.setEtypePolicyOnPort(); }, 14, 0x0300, 0x0200},
    };
    for (const Case& c : cases) {
        // The poke comes before the mark, so the log below holds only the setter's own accesses.
        model_->pokeInternal(0x11, c.reg, c.before);
        markLog();
        ASSERT_FALSE(c.set(port(1)).hasError()) << c.name;
        EXPECT_EQ(internal(0x11, c.reg), c.after) << c.name;
        // Exactly one read and one write are allowed. A setter that wrote without reading, or
        // wrote twice, would fail even if the final value were right.
        EXPECT_THAT(
            linesOf("switch 02 11 "),
            ElementsAre(
                sim::TransactionLog::hex(c.reg, 2) + " R " + sim::TransactionLog::hex(c.before, 4),
                sim::TransactionLog::hex(c.reg, 2) + " W " + sim::TransactionLog::hex(c.after, 4)))
            << c.name;
    }

    // A failed read writes nothing.
    chassis_->faults().set("smi:02", sim::FaultKind::error, 1);
    markLog();
    // The fault is used up by the read, so the setter has no old value to merge its field into and
    // must stop.
    EXPECT_EQ(port(1).setEgressFloods(Port::floodAllUnknown).getValue(), 0x11u);
    EXPECT_THAT(writesTo("11"), IsEmpty());
}

TEST_F(Marvell88EE6176SwitchPortTest, GettersReadTheirFieldAndSkipNullOutputs)
{
    // 0xB064 holds priority 5 in bits 15:13, the force bit 12 and VID 0x064 = 100. 0x2E80 holds
    // jumbo mode 2 in bits 13:12, secure mode 3 in bits 11:10 and the discard of tagged frames in
    // bit 9.
    model_->pokeInternal(0x13, 7, 0xB064);
    model_->pokeInternal(0x13, 8, 0x2E80);
    model_->pokeInternal(0x13, 1, 0x8000);
    uint16_t vid = 0;
    bool force = false;
    ASSERT_FALSE(port(3).getDefaultVid(nullptr, &force).hasError());
    EXPECT_TRUE(force);
    ASSERT_FALSE(port(3).getDefaultVid(&vid, nullptr).hasError());
    EXPECT_EQ(vid, 100);
    uint8_t priority = 0;
    ASSERT_FALSE(port(3).getDefaultFramePriority(&priority).hasError());
    EXPECT_EQ(priority, 5);
    // Outputs start with a value other than the expected one, so a getter that succeeds without
    // storing anything is noticed.
    Port::Ieee8021QMode mode = Port::ieee8021QDisabled;
    bool discardTagged = false;
    ASSERT_FALSE(port(3).get8021QMode(&mode, &discardTagged, nullptr).hasError());
    EXPECT_EQ(mode, Port::ieee8021QSecure);
    EXPECT_TRUE(discardTagged);
    Port::JumboMode jumbo = Port::jumbo1522;
    ASSERT_FALSE(port(3).getJumboMode(&jumbo).hasError());
    EXPECT_EQ(jumbo, Port::jumbo10240);
    bool receive = false;
    bool transmit = true;
    ASSERT_FALSE(port(3).getRgmiiDelay(&receive, &transmit).hasError());
    EXPECT_TRUE(receive);
    EXPECT_FALSE(transmit);
    // Registers 0 and 4 are not poked in this test, so the values from here on are those the port
    // already has.
    uint8_t cMode = 0;
    bool detect = false;
    ASSERT_FALSE(port(3).getCMode(&cMode).hasError());
    ASSERT_FALSE(port(3).getPhyDetect(&detect).hasError());
    EXPECT_EQ(cMode, 0xF);
    EXPECT_TRUE(detect);
    Port::EgressFloods floods = Port::floodNoUnknown;
    Port::EgressMode egress = Port::egressTagged;
    Port::FrameMode frame = Port::frameDsa;
    Port::InitialPriority initial = Port::priorityPortDefault;
    ASSERT_FALSE(port(3).getEgressFloods(&floods).hasError());
    ASSERT_FALSE(port(3).getEgressMode(&egress).hasError());
    ASSERT_FALSE(port(3).getFrameMode(&frame).hasError());
    ASSERT_FALSE(port(3).getInitialPriority(&initial).hasError());
    EXPECT_EQ(floods, Port::floodAllUnknown);
    EXPECT_EQ(egress, Port::egressUnmodified);
    EXPECT_EQ(frame, Port::frameNormal);
    EXPECT_EQ(initial, Port::priorityTagAndIp);

    chassis_->faults().set("smi:02", sim::FaultKind::error, 1);
    // 9 does not fit the three-bit priority, so it can only survive if the failed getter leaves
    // its output alone.
    priority = 9;
    EXPECT_EQ(port(3).getDefaultFramePriority(&priority).getValue(), 0x11u);
    EXPECT_EQ(priority, 9);
}

TEST_F(Marvell88EE6176SwitchPortTest, CpuPortGoesIntoTheMonitorControlOfGlobalOne)
{
    ASSERT_FALSE(port(5).setCpuPort().hasError());
    EXPECT_EQ(internal(0x1B, 26), 0x0050);
    // The CPU port sits in bits 7:4. They start as 0xF, so port 0 proves that the old number is
    // cleared and not just ORed over, and the other bits stay: 0xF0F3 becomes 0xF003.
    model_->pokeInternal(0x1B, 26, 0xF0F3);
    ASSERT_FALSE(port(0).setCpuPort().hasError());
    EXPECT_EQ(internal(0x1B, 26), 0xF003);
}

TEST_F(Marvell88EE6176SwitchPortTest, ManagementFramesAreTrappedByTheirEtherType)
{
    ASSERT_FALSE(port(4).setIngressingPortForDSAMGMT().hasError());
    // The EtherType goes into register 0x0F before the policy that acts on it is set in register
    // 0x0E. In the other order the policy would for a moment apply to the old type.
    EXPECT_THAT(writesTo("14"), ElementsAre("0F W C1CA", "0E W 0200"));

    chassis_->faults().set("smi:02", sim::FaultKind::error, 1);
    markLog();
    EXPECT_EQ(port(4).setIngressingPortForDSAMGMT().getValue(), 0x111u);
    // If the first step fails, neither register is written, so no policy is left without its type.
    EXPECT_THAT(writesTo("14"), IsEmpty());
}

TEST_F(Marvell88EE6176SwitchPortTest, TagRemapLedsAndDiscards)
{
    Port::TagRemap remap;
    Port::initializeTagRemap(&remap);
    model_->pokeInternal(0x12, 24, 0);
    model_->pokeInternal(0x12, 25, 0);
    ASSERT_FALSE(port(2).setTagRemap(&remap).hasError());
    // The initial map sends each priority to itself. Nibble n of the register pair belongs to
    // priority n, which gives 0x3210 for 0 to 3 and 0x7654 for 4 to 7.
    EXPECT_THAT(writesTo("12"), ElementsAre("18 W 3210", "19 W 7654"));
    // Only the lower register changes, so entries 0 to 3 are read as 3, 2, 1, 0 and entries 4 to 7
    // keep the identity.
    model_->pokeInternal(0x12, 24, 0x0123);
    ASSERT_FALSE(port(2).getTagRemap(&remap).hasError());
    EXPECT_THAT(remap.priority, ElementsAre(3, 2, 1, 0, 4, 5, 6, 7));

    markLog();
    ASSERT_FALSE(
        port(2)
            .setLedBehavior(static_cast<Port::Led0Select>(3), static_cast<Port::Led1Select>(0xA))
            .hasError());
    // LED 0 goes into bits 3:0 and LED 1 into bits 7:4, with bit 15 set: 0x8000 | 0xA0 | 3. The
    // register is written whole, with no read before it.
    EXPECT_THAT(linesOf("switch 02 12 "), ElementsAre("16 W 80A3"));

    // The count is split over two registers, low word in 16 and high word in 17, and the low word
    // is read first.
    model_->pokeInternal(0x12, 16, 0x5678);
    model_->pokeInternal(0x12, 17, 0x1234);
    uint32_t discards = 0;
    markLog();
    ASSERT_FALSE(port(2).getInDiscardedFrameCount(&discards).hasError());
    EXPECT_EQ(discards, 0x12345678u);
    EXPECT_THAT(linesOf("switch 02 12 "), ElementsAre("10 R 5678", "11 R 1234"));
    ASSERT_FALSE(port(2).setPortEtype(0x88F7).hasError());
    EXPECT_EQ(internal(0x12, 15), 0x88F7);
}

}  // namespace
