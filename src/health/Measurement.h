#pragma once

#include <cstdint>

// One health value of a module, shown as one read-only text property of a
// HEALTH node. Measurements of a node form a chain (not owned) whose order
// fixes each one's group id: the count of measurements of the same type
// before it, which numbers the generated property names.
//
// No lock of its own: the owning node evaluates on the "TimerService" thread
// and guards the fields against the readers of the texts with its
// measurement lock (HealthNode).
class Measurement
{
public:
    enum MeasurementType_t : uint8_t {
        Voltage = 0,
        Temperature = 1,
        Current = 2,
        Status = 3,
        FanSpeed = 4,
    };
    // Room of a property name, terminator included.
    static constexpr unsigned int kNameSize = 64;

    // "Voltage", "Temperature", ...; the unit "V", "C", "A", "" and "RPM".
    static const char* typeWord(MeasurementType_t type);
    static const char* unit(MeasurementType_t type);

    explicit Measurement(MeasurementType_t type);
    virtual ~Measurement();
    Measurement(const Measurement&) = delete;
    Measurement& operator=(const Measurement&) = delete;

    // One evaluation; the base does nothing.
    virtual void handler();
    // The value text, terminated within size; its length. The base writes
    // an empty text.
    virtual unsigned int printMeasurementProperty(char* buffer, unsigned int size) const;
    // The property name, terminated within size; the base writes "".
    virtual void printMeasurementPropertyName(char* buffer, unsigned int size) const;
    virtual bool needsInvalidate();

    uint8_t getGroupId() const;
    // Links m behind this one when this is the chain's last; false otherwise.
    bool appendNewMeasurement(Measurement* m);
    Measurement* getNextMeasurement() const { return next_; }
    bool hasNextMeasurement() const { return next_ != nullptr; }
    // Kept by pointer: a text that outlives the measurement.
    void setIdentifier(const char* identifier) { identifier_ = identifier; }
    void setChangedFlag(bool changed) { changed_ = changed; }
    bool getChangedFlag() const { return changed_; }
    bool isWarningActive() const { return warningActive_; }
    bool isErrorActive() const { return errorActive_; }
    MeasurementType_t getType() const { return type_; }

protected:
    // The length snprintf wrote into a buffer of size, as cut there.
    static unsigned int printedLength(int written, unsigned int size);

    Measurement* next_ = nullptr;
    Measurement* previous_ = nullptr;
    bool errorActive_ = false;
    bool warningActive_ = false;
    MeasurementType_t type_;
    const char* identifier_ = nullptr;
    bool changed_ = false;
};
