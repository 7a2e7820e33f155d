#pragma once

// Sleep and wake notifier: raises WakeUp after each wake while CallEvents is true.
class WakeNotifierMBS {
public:
    WakeNotifierMBS();
    virtual ~WakeNotifierMBS();
    WakeNotifierMBS(const WakeNotifierMBS&) = delete;
    WakeNotifierMBS& operator=(const WakeNotifierMBS&) = delete;

    bool Valid() const;
    bool CallEvents() const { return callEvents_; }
    void setCallEvents(bool v) { callEvents_ = v; }

    virtual void Event_WakeUp() {}

private:
    bool callEvents_ = false;
};
