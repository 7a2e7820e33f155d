#pragma once

// The current date and time, as the program reads it (`Date.TotalSeconds`).
class ClockService {
public:
    virtual ~ClockService() = default;
    // Seconds on the wall clock; may jump forward alone (the machine slept).
    virtual double TotalSeconds() const = 0;
};
