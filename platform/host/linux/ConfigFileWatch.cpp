#include "platform/host/linux/ConfigFileWatch.h"

#include <filesystem>

#include "platform/host/linux/LinuxFiles.h"

namespace {
// The folder to watch for `path`: its own, or the nearest existing one above.
QString watchedFolder(const std::filesystem::path& path)
{
    std::error_code error;
    for (std::filesystem::path folder = path.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (std::filesystem::is_directory(folder, error))
            return QString::fromStdString(folder.string());
        if (folder == folder.root_path())
            break;
    }
    return {};
}
}  // namespace

ConfigFileWatch::ConfigFileWatch(std::vector<std::string> paths, std::function<void()> changed)
    : paths_(std::move(paths)), contents_(paths_.size()), changed_(std::move(changed))
{
    auto onEvent = [this] {
        if (reread() && changed_)
            changed_();
    };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, onEvent);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, onEvent);
    reread();
}

bool ConfigFileWatch::reread()
{
    // Watch first, then read, so no change falls between the two. A file is
    // watched afresh each time: after a rename over it the old watch follows
    // the old file.
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    const LinuxFiles files;
    QStringList existing;
    QStringList folders;
    for (const std::string& path : paths_) {
        if (files.exists(path))
            existing << QString::fromStdString(path);
        if (QString folder = watchedFolder(path); !folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    // The nearest existing folder of a missing one changes as folders come and go.
    QStringList stale;
    for (const QString& folder : watcher_.directories())
        if (!folders.contains(folder))
            stale << folder;
    if (!stale.isEmpty())
        watcher_.removePaths(stale);
    for (const QString& folder : watcher_.directories())
        folders.removeAll(folder);
    if (!existing.isEmpty() || !folders.isEmpty())
        watcher_.addPaths(existing + folders);

    bool differs = false;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        std::optional<std::string> now = files.readAll(paths_[i]);
        differs = differs || now != contents_[i];
        contents_[i] = std::move(now);
    }
    return differs;
}
