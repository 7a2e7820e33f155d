#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Another program's configuration files, read whole and kept current.
//
// Each file is read as LinuxFiles reads one: only a regular file of at most
// 1 MiB, opened without blocking, so a FIFO, a device or a huge file reads as
// missing and nothing hangs. Each file is watched (a rewrite in place, or a
// rename over it as editors and KConfig do), and so is the folder it is in,
// or while that is missing the nearest folder above it that exists, so a file
// that appears later is seen too. After any event the files are read again
// and `changed` is called when a content differs.
class ConfigFileWatch : public QObject {
    Q_OBJECT
public:
    ConfigFileWatch(std::vector<std::string> paths, std::function<void()> changed);

    // The content of paths[index] as last read; empty when the file is missing
    // or cannot be read.
    const std::optional<std::string>& content(std::size_t index) const { return contents_[index]; }

private:
    // Reads every file and watches what is there now; whether a content changed.
    bool reread();

    std::vector<std::string> paths_;
    std::vector<std::optional<std::string>> contents_;
    std::function<void()> changed_;
    QFileSystemWatcher watcher_;
};
