#include "platform/host/linux/BusProbe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <optional>
#include <vector>

namespace {

// Whether `stopFd` is readable after waiting for `events` on `fd` at most
// `timeoutMs` (-1: without end); `ready` tells whether `fd` got them.
bool stopped(int fd, short events, int stopFd, int timeoutMs, bool& ready)
{
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    ready = false;
    for (;;) {
        const int n = ::poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (fds[1].revents)
            return true;
        ready = fds[0].revents != 0;
        return false;
    }
}

// The value of a D-Bus address's key, its %XX escapes undone.
std::string unescape(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        unsigned byte = 0;
        if (value[i] == '%' && i + 2 < value.size() && std::sscanf(value.c_str() + i + 1, "%2x", &byte) == 1) {
            out += char(byte);
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The socket address of one "unix:" entry; none for other transports.
std::optional<std::pair<sockaddr_un, socklen_t>> unixSocket(const std::string& entry)
{
    const std::string transport = "unix:";
    if (entry.compare(0, transport.size(), transport) != 0)
        return std::nullopt;
    std::size_t at = transport.size();
    while (at < entry.size()) {
        std::size_t end = entry.find(',', at);
        if (end == std::string::npos)
            end = entry.size();
        const std::string pair = entry.substr(at, end - at);
        at = end + 1;
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = pair.substr(0, equals);
        const std::string value = unescape(pair.substr(equals + 1));
        if (key != "path" && key != "abstract")
            continue;
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const std::size_t offset = key == "abstract" ? 1 : 0;  // abstract names begin with a NUL
        if (value.size() + offset >= sizeof address.sun_path)
            return std::nullopt;
        std::memcpy(address.sun_path + offset, value.data(), value.size());
        return std::make_pair(address, socklen_t(offsetof(sockaddr_un, sun_path) + offset + value.size() +
                                                 (offset ? 0 : 1)));
    }
    return std::nullopt;
}

enum class Probe { Answered, Unreachable, Stopped };

Probe probe(const sockaddr_un& address, socklen_t length, int stopFd)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Probe::Unreachable;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    bool ready = false;
    // A daemon whose backlog is full makes a non-blocking connect fail with
    // EAGAIN: try again now and then, as a blocking connect would wait.
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EINPROGRESS) {
            if (stopped(fd, POLLOUT, stopFd, -1, ready))
                return Probe::Stopped;
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
                return Probe::Unreachable;
            break;
        }
        if (errno != EAGAIN)
            return Probe::Unreachable;
        if (stopped(fd, 0, stopFd, 50, ready))
            return Probe::Stopped;
    }
    std::string line("\0AUTH EXTERNAL ", 15);
    for (const char digit : std::to_string(::getuid())) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", unsigned(digit));
        line += hex;
    }
    line += "\r\n";
    // A fresh socket takes these few bytes at once.
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
        return Probe::Answered;  // closed already: Qt's attempt ends at once too
    if (stopped(fd, POLLIN, stopFd, -1, ready))
        return Probe::Stopped;
    return Probe::Answered;  // an answer, or the end of the connection
}

}  // namespace

bool awaitBusAnswer(const std::string& address, int stopFd)
{
    std::size_t at = 0;
    while (at <= address.size()) {
        std::size_t end = address.find(';', at);
        if (end == std::string::npos)
            end = address.size();
        const std::string entry = address.substr(at, end - at);
        at = end + 1;
        const auto socket = unixSocket(entry);
        if (!socket)
            return true;  // not ours to probe: Qt tries it as before
        switch (probe(socket->first, socket->second, stopFd)) {
        case Probe::Answered:
            return true;
        case Probe::Stopped:
            return false;
        case Probe::Unreachable:
            break;
        }
    }
    return true;
}
