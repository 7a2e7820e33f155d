#pragma once

#include <functional>
#include <memory>

#include <QDBusConnection>

class QObject;

// One Slumbrix per user session: the first one owns a well-known name on the
// session bus and serves a Show method; a later one finds the name taken,
// asks its owner to show its main window and ends.
class SingleInstance {
public:
    static constexpr const char* kName = "org.slumbrix.Slumbrix";
    static constexpr const char* kPath = "/org/slumbrix/Slumbrix";
    static constexpr const char* kInterface = "org.slumbrix.Slumbrix";

    // `bus` is the session bus; without a connection every start runs, and says so.
    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process is the first one and now serves the later ones;
    // false when another one runs: it has been asked to show itself.
    bool claim();
    // What the first one does when a later one starts.
    void setShowHandler(std::function<void()> handler) { onShow_ = std::move(handler); }

private:
    QDBusConnection bus_;
    std::unique_ptr<QObject> server_;
    bool owner_ = false;
    std::function<void()> onShow_;
};
