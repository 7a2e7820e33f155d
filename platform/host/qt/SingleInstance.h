#pragma once

#include <functional>
#include <memory>

#include <QDBusConnection>
#include <QObject>

class Bus;

// One Slumbrix per user session: the first one owns a well-known name on the
// session bus and serves a Show method; a later one finds the name taken,
// asks its owner to show its main window and ends.
//
// The session bus gets Bus::kStartWait to answer at start. One that answers
// later is claimed then; should another Slumbrix own the name by that time,
// it is asked to show itself and this one hands over to it (said once), as a
// later start would have: two of them would both act on the corners and both
// rewrite the settings file.
class SingleInstance {
public:
    static constexpr const char* kName = "org.slumbrix.Slumbrix";
    static constexpr const char* kPath = "/org/slumbrix/Slumbrix";
    static constexpr const char* kInterface = "org.slumbrix.Slumbrix";

    // `session` is the session bus; where there is none every start runs, and says so.
    explicit SingleInstance(Bus& session);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process runs on: it is the first one and now serves the
    // later ones, or the bus has not answered yet; false when another one
    // runs: it has been asked to show itself.
    bool claim();
    // What the first one does when a later one starts.
    void setShowHandler(std::function<void()> handler) { onShow_ = std::move(handler); }
    // What this one does once it has handed over to another one that owned
    // the name when the session bus answered late: end.
    void setHandOverHandler(std::function<void()> handler) { onHandOver_ = std::move(handler); }

private:
    enum class Claim { Owner, Taken, Alone };
    Claim claimOn(QDBusConnection bus);
    void claimLate(QDBusConnection bus);

    Bus& bus_;
    std::unique_ptr<QObject> server_;
    std::unique_ptr<QDBusConnection> owned_;  // where this one owns the name
    std::function<void()> onShow_;
    std::function<void()> onHandOver_;
    QObject lateClaims_;  // ends a late claim that comes after this has gone
};
