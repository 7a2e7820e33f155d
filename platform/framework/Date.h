#pragma once

// The current date and time, read when the Date is made.
class Date {
public:
    Date();
    // Seconds on the wall clock.
    double TotalSeconds() const { return totalSeconds_; }

private:
    double totalSeconds_;
};
