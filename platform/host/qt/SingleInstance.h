#pragma once

#include <functional>
#include <memory>

#include <QString>

class QLocalServer;
class QLockFile;

// One Slumbrix per user: the first one holds a lock and listens on a local
// socket in the user's runtime folder; a later one asks it to show its main
// window and ends.
class SingleInstance {
public:
    // `folder` holds the lock and the socket: the user's runtime folder, which
    // only the user can enter. Without one (empty) every start runs, and says so.
    explicit SingleInstance(const QString& folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process is the first one and now serves the later ones;
    // false when another one runs: it has been asked to show itself.
    bool claim();
    // What the first one does when a later one starts.
    void setShowHandler(std::function<void()> handler) { onShow_ = std::move(handler); }

    // The user's runtime folder ($XDG_RUNTIME_DIR), else a private temporary
    // one; empty when neither is the user's alone.
    static QString defaultFolder();

private:
    void serve();

    bool private_;
    QString lockPath_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onShow_;
};
