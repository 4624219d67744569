/*
 * Checks the head of a UID2 record: whether the storage holds a valid record, how the fields read
 * and write, and when validity is read again. Each test puts head bytes into a RecordingStorage,
 * makes a Uid on it and compares texts, raw bytes, error codes or the number of reads at offset 0.
 * Validity is the state the tests share: getters depend on it and answer 6 without it, setters do
 * not, and a successful check is kept until certain head fields are written. Failures injected
 * into the storage show how codes stack, one hex digit for each outer layer.
 */
#include "Uid2RecordImage.h"
#include "identity/uid2/HardwareVersion.h"
#include "identity/uid2/MacAddress.h"
#include "identity/uid2/PartNumber.h"
#include "identity/uid2/SerialNumber.h"
#include "identity/uid2/Uid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Uid2::Uid;
using uid2_test::kEepromSize;
using uid2_test::writeHead;

// The storage's word for a failed read, then the record's code on top.
constexpr unsigned int kStorageWord = 0x12;

// The text of one head field as a fresh value object receives it.
template <typename Value, typename Interface>
std::string fieldText(const Uid& record, ErrorCode (Uid::*get)(Interface*) const)
{
    // Starts as a default value, and the getter's error is ignored: on a failed read the text is
    // that of the default value, so callers compare it with the text they expect from the storage.
    Value value;
    (record.*get)(&value).ignoreErrorCheck();
    char text[32];
    value.getAsString(text, sizeof(text));
    return text;
}

// The value type is named, while the interface type is deduced from the getter's signature.
std::string partNumberText(const Uid& record)
{
    return fieldText<Uid2::PartNumber>(record, &Uid::getPartNumber);
}

std::string serialText(const Uid& record)
{
    return fieldText<Uid2::SerialNumber>(record, &Uid::getSerialNumber);
}

std::string hwText(const Uid& record)
{
    return fieldText<Uid2::HardwareVersion>(record, &Uid::getHwVersion);
}

// A value object that refuses everything with 7.
class RefusingValue : public Uid2::PartNumberInterface
{
public:
    // Makes a setter fail while it fetches the number from the value, before there is anything to
    // write.
    ErrorCode getRaw(unsigned long long*) const override { return ErrorCode(7); }
    // Makes a getter fail at the last step, after the bytes were read from the storage.
    ErrorCode setRaw(unsigned long long) override { return ErrorCode(7); }
};

TEST(Uid2Record, ABlankStorageIsInvalidAndEveryGetterAnswers6)
{
    RecordingStorage storage(kEepromSize);
    Uid record(&storage);
    EXPECT_FALSE(record.isValid());
    Uid::StorageValidity validity = Uid::notChecked;
    // The check itself succeeds: the bytes could be read and simply hold no magic. Only a failed
    // read makes it return an error.
    EXPECT_FALSE(record.checkUidValidity(&validity).hasError());
    EXPECT_EQ(validity, Uid::invalid);

    // 99 here and 9 for major are markers that show whether a failing getter touched its output.
    Uid2::PartNumber part(99);
    Uid2::HardwareVersion hw;
    Uid2::SerialNumber serial;
    Uid2::MacAddress mac;
    unsigned char major = 9;
    const std::vector<std::function<ErrorCode()>> getters = {
        [&] { return record.getVersion(&major, nullptr); },
        [&] { return record.getPartNumber(&part); },
        [&] { return record.getHwVersion(&hw); },
        [&] { return record.getSerialNumber(&serial); },
        [&] { return record.getMacAddress(&mac); },
    };
    for (const auto& get : getters) {
        // Plain 6 with no digits above it, since the check had no error of its own to pass on.
        EXPECT_EQ(get().getValue(), 6u);
    }
    // Left as they were.
    unsigned long long raw = 0;
    part.getRaw(&raw).ignoreErrorCheck();
    EXPECT_EQ(raw, 99u);
    EXPECT_EQ(major, 9);
}

TEST(Uid2Record, AnyVersionByteIsTakenAndSplitIntoItsNibbles)
{
    RecordingStorage storage(kEepromSize);
    writeHead(storage);
    // Byte 3 follows the three magic characters; 0x21 is major 2 in the upper nibble and minor 1
    // in the lower.
    storage.put(3, std::vector<uint8_t>{0x21});
    Uid record(&storage);
    ASSERT_TRUE(record.isValid());
    unsigned char major = 0;
    unsigned char minor = 0;
    EXPECT_FALSE(record.getVersion(&major, &minor).hasError());
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 1);
    // Either output may be null, for callers who want just one part or none.
    EXPECT_FALSE(record.getVersion(nullptr, nullptr).hasError());
}

TEST(Uid2Record, HeadFieldsReadAsTheirTexts)
{
    RecordingStorage storage(kEepromSize);
    writeHead(storage);
    Uid record(&storage);
    // The trailing blank belongs to the part number's text and has to stay in the expected string.
    EXPECT_EQ(partNumberText(record), "12345678 ");
    EXPECT_EQ(serialText(record), "A1B2C3");
    EXPECT_EQ(hwText(record), "V12_AAAA");
    Uid2::MacAddress mac;
    ASSERT_FALSE(record.getMacAddress(&mac).hasError());
    unsigned char raw[6];
    mac.getRaw(raw).ignoreErrorCheck();
    EXPECT_EQ(std::vector<uint8_t>(raw, raw + 6),
              (std::vector<uint8_t>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));

    // Sixteen characters leave no room for a terminator and read whole.
    storage.put(24, std::string("0123456789ABCDEF"));
    // The record was already checked and read, yet the bytes put straight into the storage show
    // up: it keeps its validity but not its fields.
    EXPECT_EQ(serialText(record), "0123456789ABCDEF");
}

TEST(Uid2Record, HardwareVersionTexts)
{
    struct Case
    {
        // In the order of bytes 16 to 21 of the head, which differs from the order in the text.
        unsigned char modding, product, thd, smd, minor, major;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 2, 1, "V12_AAAA"},
        {1, 0, 0, 2, 0, 1, "V10_CAAB"},
        {3, 2, 1, 0, 9, 9, "V99_ABCD"},
    };
    for (const Case& c : cases) {
        RecordingStorage storage(kEepromSize);
        writeHead(storage);
        storage.put(16, std::vector<uint8_t>{c.modding, c.product, c.thd, c.smd, c.minor, c.major});
        // The text is V, major, minor, then SMD, THD, product and modding as letters from A. For
        // {1, 0, 0, 2, 0, 1} that gives V10, then C, A, A, B.
        EXPECT_EQ(hwText(Uid(&storage)), c.text);
    }
    // Cut to the buffer.
    Uid2::HardwareVersion value;
    // Room for three characters and the terminator.
    char text[4];
    value.getAsString(text, sizeof(text));
    EXPECT_STREQ(text, "V00");
}

TEST(Uid2Record, AFailedCheckIsReadAgainAGoodOneOnlyAfterAHeadWrite)
{
    RecordingStorage storage(kEepromSize);
    writeHead(storage);
    bool failing = true;
    // Fails just the read at offset 0, where the check begins, and can be switched off through the
    // captured flag.
    storage.failRead = [&](uint32_t offset, uint32_t) { return failing && offset == 0; };
    Uid record(&storage);

    Uid::StorageValidity validity = Uid::valid;
    // 0x12 from the storage, shifted up one digit, with the record's 3 below it: 0x123.
    EXPECT_EQ(record.checkUidValidity(&validity).getValue(), (kStorageWord << 4) | 3);
    EXPECT_FALSE(record.isValid());
    // One read by checkUidValidity and another by isValid, because a check that failed leaves
    // nothing cached.
    EXPECT_EQ(storage.readsOf(0, 4), 2);
    // A getter tells the failed check below its own 6.
    Uid2::PartNumber part;
    // The getter runs the check a third time and puts its 6 below 0x123, giving 0x1236.
    EXPECT_EQ(record.getPartNumber(&part).getValue(), (((kStorageWord << 4) | 3) << 4) | 6);

    failing = false;
    EXPECT_TRUE(record.isValid());
    EXPECT_TRUE(record.isValid());
    partNumberText(record);
    // The fourth read succeeds in the first isValid; the second isValid and the getter use the
    // kept result.
    EXPECT_EQ(storage.readsOf(0, 4), 4);

    // The part number leaves the cache alone; hardware version, serial and
    // MAC make the next check read the magic again.
    record.setPartNumber(&part).ignoreErrorCheck();
    EXPECT_TRUE(record.isValid());
    EXPECT_EQ(storage.readsOf(0, 4), 4);
    Uid2::HardwareVersion hw;
    // The values written from here on are defaults, not erased bytes, so each new check still
    // finds the record valid while the count of reads rises by one.
    record.setHwVersion(&hw).ignoreErrorCheck();
    EXPECT_TRUE(record.isValid());
    EXPECT_EQ(storage.readsOf(0, 4), 5);
    Uid2::SerialNumber serial;
    record.setSerialNumber(&serial).ignoreErrorCheck();
    EXPECT_TRUE(record.isValid());
    EXPECT_EQ(storage.readsOf(0, 4), 6);
    Uid2::MacAddress mac;
    record.setMacAddress(&mac).ignoreErrorCheck();
    EXPECT_TRUE(record.isValid());
    EXPECT_EQ(storage.readsOf(0, 4), 7);
}

TEST(Uid2Record, ACopySharesTheStorageAndTheCachedValidity)
{
    RecordingStorage storage(kEepromSize);
    writeHead(storage);
    Uid record(&storage);
    ASSERT_TRUE(record.isValid());
    const Uid copy(record);  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_TRUE(copy.isValid());
    // The original made the one read; the copy took over its result with the storage pointer.
    EXPECT_EQ(storage.readsOf(0, 4), 1);
    EXPECT_EQ(serialText(copy), "A1B2C3");

    RecordingStorage blank(kEepromSize);
    Uid other(&blank);
    // Stores an invalid result in the target first, so the assignment must replace both its
    // storage and its validity.
    EXPECT_FALSE(other.isValid());
    other = record;
    EXPECT_TRUE(other.isValid());
    EXPECT_EQ(partNumberText(other), "12345678 ");
}

TEST(Uid2Record, SettersWriteWholeMembersIntoAnyStorage)
{
    RecordingStorage storage(kEepromSize);
    Uid record(&storage);
    // Eight different bytes, so the low-byte-first order in the storage is visible.
    const Uid2::PartNumber part(0x0102030405060708ull);
    // Setters do not ask for validity, so fields can be written into a storage that has no magic
    // yet.
    EXPECT_FALSE(record.setPartNumber(&part).hasError());
    EXPECT_EQ(storage.at(8, 8), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    // Still no magic: the record stays invalid.
    EXPECT_FALSE(record.isValid());

    Uid2::HardwareVersion hw;
    hw.setModdingVariant(1).ignoreErrorCheck();
    hw.setMajorVersion(6).ignoreErrorCheck();
    EXPECT_FALSE(record.setHwVersion(&hw).hasError());
    // Eight bytes are written although six carry values; the last two become 0 instead of keeping
    // the erased 0xFF.
    EXPECT_EQ(storage.at(16, 8), (std::vector<uint8_t>{1, 0, 0, 0, 0, 6, 0, 0}));

    Uid2::MacAddress mac;
    const unsigned char address[] = {1, 2, 3, 4, 5, 6};
    mac.setRaw(address).ignoreErrorCheck();
    EXPECT_FALSE(record.setMacAddress(&mac).hasError());
    // The six address bytes are likewise padded with two zeros to the full member of eight.
    EXPECT_EQ(storage.at(40, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));

    Uid2::SerialNumber serial;
    // The 13 characters not listed are zero, so the text ends after SN1.
    const unsigned char text[16] = {'S', 'N', '1'};
    serial.setRaw(text).ignoreErrorCheck();
    EXPECT_FALSE(record.setSerialNumber(&serial).hasError());
    EXPECT_EQ(storage.at(24, 4), (std::vector<uint8_t>{'S', 'N', '1', 0}));

    // Magic, version and count are never written.
    EXPECT_EQ(storage.at(0, 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(storage.at(48, 1), (std::vector<uint8_t>{0xFF}));
}

TEST(Uid2Record, FailuresStackTheirCodes)
{
    RecordingStorage storage(kEepromSize);
    writeHead(storage);
    Uid record(&storage);
    // Needed for the codes below: it leaves a good check cached. Without it getPartNumber would
    // first run the check, which needs the same bytes that are made unreadable further down, and a
    // 6 would be stacked on top.
    ASSERT_TRUE(record.isValid());
    RefusingValue refusing;
    // 7 from the value object, then 5 from the record, for the getter and the setter alike.
    EXPECT_EQ(record.getPartNumber(&refusing).getValue(), 0x75u);
    EXPECT_EQ(record.setPartNumber(&refusing).getValue(), 0x75u);

    storage.failRead = [](uint32_t offset, uint32_t) { return offset == 8; };
    Uid2::PartNumber part(5);
    EXPECT_EQ(record.getPartNumber(&part).getValue(), (kStorageWord << 4) | 3);
    storage.failWrite = true;
    // A failed write stacks as a failed read does, 0x12 and then 3.
    EXPECT_EQ(record.setPartNumber(&part).getValue(), (kStorageWord << 4) | 3);
}

// A record whose writing stopped after its magic shows erased bytes: those
// are no identity. Only all 0xFF counts as erased, and only the identity
// fields are judged.
TEST(Uid2Record, AnIdentityFieldReadingErasedMakesTheRecordInvalid)
{
    struct Case
    {
        const char* name;
        uint32_t offset;
        uint32_t size;
        // A bit mask, so several erased fields can be reported together; noFault also means the
        // record counts as valid.
        unsigned char faults;
        // One field is described with "reads", several are joined by commas and take "read".
        const char* text;
    };
    const Case cases[] = {
        {"part number", 8, 8, Uid::erasedPartNumber, "part number reads as erased memory"},
        {"hardware version", 16, 6, Uid::erasedHwVersion,
         "hardware version reads as erased memory"},
        {"serial number", 24, 16, Uid::erasedSerialNumber, "serial number reads as erased memory"},
        {"everything behind the magic", 4, kEepromSize - 4,
         Uid::erasedPartNumber | Uid::erasedHwVersion | Uid::erasedSerialNumber,
         "part number, hardware version, serial number read as erased memory"},
        // Not judged: the reserved bytes, the MAC (written into any record),
        // a field only partly 0xFF.
        {"hardware version's reserved bytes", 22, 2, Uid::noFault, ""},
        {"MAC address", 40, 8, Uid::noFault, ""},
        {"part number's upper bytes", 10, 6, Uid::noFault, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStorage storage(kEepromSize);
        writeHead(storage);
        // Overwrites part of a good head, so the magic stays and the fields named by the case are
        // the only reason for a refusal. For the part number's upper bytes, 8 and 9 keep 0x4E and
        // 0x61, enough to count as written.
        storage.put(c.offset, std::vector<uint8_t>(c.size, 0xFF));
        const Uid record(&storage);
        EXPECT_EQ(record.isValid(), c.faults == Uid::noFault);
        EXPECT_EQ(record.getFaults(), c.faults);
        EXPECT_EQ(record.describeFaults(), c.text);
        Uid2::PartNumber part;
        // A record with an erased identity field refuses its getters just as one without magic
        // does, including for fields that are intact.
        EXPECT_EQ(record.getPartNumber(&part).getValue(),
                  c.faults == Uid::noFault ? 0u : unsigned(Uid::notValid));
    }
    RecordingStorage blank(kEepromSize);
    const Uid none(&blank);
    EXPECT_FALSE(none.isValid());
    // In a blank storage the identity fields are 0xFF as well, but the missing magic is the one
    // thing reported.
    EXPECT_EQ(none.describeFaults(), "no UID magic");
}

// A field that cannot be read leaves the check undone, as a head that
// cannot be read does: the next call reads again.
TEST(Uid2Record, AFieldThatCannotBeReadIsNotJudged)
{
    RecordingStorage storage(kEepromSize);
    writeHead(storage);
    bool failing = true;
    // The magic can still be read; the failure comes later in the check, at the serial number at
    // offset 24.
    storage.failRead = [&](uint32_t offset, uint32_t) { return failing && offset == 24; };
    const Uid record(&storage);
    Uid::StorageValidity validity = Uid::valid;
    EXPECT_EQ(record.checkUidValidity(&validity).getValue(), (kStorageWord << 4) | 3);
    // Not valid for now, but not recorded as invalid either: that is what lets the last check
    // succeed on the same object.
    EXPECT_FALSE(record.isValid());
    failing = false;
    EXPECT_TRUE(record.isValid());
}

TEST(Uid2Record, AStorageSmallerThanTheHeadFailsEveryRead)
{
    // Three bytes are fewer than the four the check reads first, so even the magic cannot be
    // fetched.
    RecordingStorage storage(3);
    Uid record(&storage);
    EXPECT_FALSE(record.isValid());
    Uid2::PartNumber part;
    EXPECT_TRUE(record.getPartNumber(&part).hasError());
}

}  // namespace
