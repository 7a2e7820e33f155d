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
    // Watch first, then read, so no change falls between the two. A file that
    // is renamed over or removed drops out of the watch by itself; the file
    // then in its place is added here.
    const LinuxFiles files;
    const QStringList watchedFiles = watcher_.files();
    QStringList add;
    QStringList folders;
    for (const std::string& path : paths_) {
        const QString file = QString::fromStdString(path);
        if (files.exists(path) && !watchedFiles.contains(file))
            add << file;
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
    for (const QString& folder : folders)
        if (!watcher_.directories().contains(folder))
            add << folder;
    if (!add.isEmpty())
        watcher_.addPaths(add);

    bool differs = false;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        std::optional<std::string> now = files.readAll(paths_[i]);
        differs = differs || now != contents_[i];
        contents_[i] = std::move(now);
    }
    return differs;
}
