#pragma once

// Where an analog measurement reads its value: its health node.
class AnalogMeasurementAccessInterface
{
public:
    virtual ~AnalogMeasurementAccessInterface() = default;
    // The reading of the measurement with that index.
    virtual float getMeasurement(unsigned int index) = 0;
    virtual unsigned int getMeasurementCount() = 0;
    // The log tag of the node's transitions.
    virtual const char* getMeasurementGroupName() { return "HEALTH"; }
};
