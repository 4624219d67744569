#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyText.h"
#include "runtime/IpV4Address.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>

class ArgumentList;

namespace PbFwp2Protocol {
namespace Linux {
class MessageHandler;
}  // namespace Linux
}  // namespace PbFwp2Protocol

namespace PbUid2 {
class PbUid2;
}  // namespace PbUid2

// The node "FWP2" through which an operator reads and rewrites one board's
// identity record and sets its boot mode, over the board's updater (UDP
// 50000 of its address, reached from the given network namespace). It
// keeps only its property values between calls: each method opens its own
// transport and handler and closes them before it returns, so it blocks
// its caller for up to one receive time-out per exchange.
//
// writeUid starts from the record the board holds and changes only what
// the node shows differently, so add-on boards, further MAC entries, the
// end-of-line test id and the upper half of the part number survive an
// edit. A text that does not parse answers 4 and nothing is written; a
// write the board did not confirm answers 10. A transport that cannot be
// had (namespace or socket) answers 10.
class UidEditor : public Bx3Node
{
public:
    static constexpr unsigned int kTextLength = 64;
    static constexpr std::size_t kEolTestIdSize = 16;
    // 32 hexadecimal digits and the terminating zero.
    static constexpr std::size_t kEolTestIdTextSize = 2 * kEolTestIdSize + 1;
    static constexpr const char* kPrompt = "Press read to get information about the board!";
    static constexpr const char* kNoMode = "n/a";
    static constexpr const char* kNoResponse = "No response";
    static constexpr const char* kSetModeManual =
        "[0 | 10 | 11 | 20 | 21 | 22 | 30 | 31 | 32 | 41 | 42] Sets the boot mode of the "
        "card.SM(0), PM(10), PPM(11), UM(20), UFDM(21), UTM(22), AM(30), AFDM(31), ATM(32), "
        "FUUPM(41), FUUMODE(42)";

    // namespacePath (copied) may be null: the caller's own network.
    UidEditor(const IpV4Address& address, const char* namespacePath);
    // The same with another receive time-out, for tests that wait out a
    // silent board.
    UidEditor(const IpV4Address& address, const char* namespacePath, long receiveTimeoutSeconds);
    ~UidEditor() override;
    UidEditor(const UidEditor&) = delete;
    UidEditor& operator=(const UidEditor&) = delete;

    [[nodiscard]] Bx3ErrorCodes_t readUidMethodCallback(ArgumentList* arguments, char* result,
                                                        unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t writeUidMethodCallback(ArgumentList* arguments, char* result,
                                                         unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t setModeMethodCallback(ArgumentList* arguments, char* result,
                                                        unsigned int size);

    // Mode and the six texts := text, PartNumber := 0.
    void clearPropertiesTo(const char* text);
    // The 16 bytes of the id as 32 lower-case hexadecimal digits and a zero
    // into a buffer of at least kEolTestIdTextSize bytes; nothing when
    // either pointer is null.
    static void eolDataToString(char* buffer, const unsigned char* id);

private:
    // What read shows of a record, and what writeUid compares the node with.
    struct Shown
    {
        // A record without one shows the text of an empty version.
        bool hasHwVersion;
        int partNumber;
        std::string serialNumber;
        std::string hwVersion;
        std::string deviceName;
        std::string manufacturerName;
        std::string macAddress;
        std::string eolTestId;
    };

    static Shown show(const PbUid2::PbUid2& record);
    void showRecord(const Shown& shown);
    // Null when the namespace or the socket cannot be had.
    std::unique_ptr<PbFwp2Protocol::Linux::MessageHandler> openSession() const;
    // Carries every property that differs from `shown` (all of them when
    // the record is not the board's) into the record; 4 on a text that
    // does not parse.
    [[nodiscard]] Bx3ErrorCodes_t applyEdits(PbUid2::PbUid2& record, const Shown& shown,
                                             bool fromBoard);
    static std::string textOf(PropertyText& property);
    // The six texts of the record, in the order they are added.
    std::array<PropertyText*, 6> identityTexts();

    const IpV4Address address_;
    const bool hasNamespace_;
    const std::string namespacePath_;
    const long receiveTimeoutSeconds_;

    // Members the node only refers to: they live exactly as long as it.
    PropertyText mode_;
    PropertyInteger partNumber_;
    PropertyText serialNumber_;
    PropertyText hwVersion_;
    PropertyText deviceName_;
    PropertyText manufacturerName_;
    PropertyText macAddress_;
    PropertyText eolTestId_;
    ObjectMethod<UidEditor> read_;
    ObjectMethod<UidEditor> writeUid_;
    ObjectMethod<UidEditor> setMode_;
};
