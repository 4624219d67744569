#pragma once

// One 3-byte short audio descriptor of an audio data block. Over the shared
// zero bytes of a failed look-up it reads as empty and writes nothing.
class CeaShortAudioDescriptor
{
public:
    static constexpr unsigned kSize = 3;
    static constexpr unsigned char kFormatCodeLimit = 16;
    static constexpr unsigned char kMaxChannels = 8;
    // printFormatCodeStr writes at most "8chLPCM" and a NUL.
    static constexpr unsigned kFormatTextSize = 8;

    struct AudioDescriptor_t
    {
        unsigned char bytes[kSize];
    };

    enum SampleRate_t : unsigned char {
        rate32kHz = 0x01,
        rate44kHz = 0x02,
        rate48kHz = 0x04,
        rate88kHz = 0x08,
        rate96kHz = 0x10,
        rate176kHz = 0x20,
        rate192kHz = 0x40,
    };

    explicit CeaShortAudioDescriptor(unsigned char* data) : data_(data) {}

    bool initialize(unsigned char formatCode);
    void loadFrom(const AudioDescriptor_t* descriptor);
    bool isValid() const;

    unsigned char getFormatCode() const { return (data_[0] >> 3) & 0x0Fu; }
    bool setFormatCode(unsigned char code);
    unsigned char getMaxChannelCount() const
    {
        return static_cast<unsigned char>((data_[0] & 0x07u) + 1);
    }
    bool setMaxChannelCount(unsigned char channels);
    bool isSampleRateSupported(unsigned mask) const;
    void setSampleRateSupport(unsigned mask, bool on);
    unsigned char getPayload() const { return data_[2]; }
    void setPayload(unsigned char payload);
    unsigned printFormatCodeStr(char* out) const;
    unsigned char* getData() const { return data_; }

private:
    bool writable() const;

    unsigned char* data_;
};
