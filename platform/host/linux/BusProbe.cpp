#include "platform/host/linux/BusProbe.h"

#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/host/linux/BusAddress.h"

namespace {

// How far one entry got.
enum class Probe { Open, Answered, Unreachable, Stopped, NotProbed };

// Longest line or message the probe reads: a greeting or a Hello reply is
// far shorter; a longer one is a daemon talking, which is an answer.
constexpr std::size_t kMostRead = 64 * 1024;
constexpr std::uint32_t kHelloSerial = 1;

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Waits for `events` on `fd`, or at most `timeoutMs` (-1: without end);
// false when `stopFd` became readable first.
bool await(int fd, short events, int stopFd, int timeoutMs = -1)
{
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return !(n > 0 && fds[1].revents);
    }
}

// Connects the non-blocking `fd` to `address`: Open once connected.
Probe connectTo(int fd, const sockaddr* address, socklen_t length, int stopFd)
{
    // A daemon whose backlog is full makes a non-blocking connect on a unix
    // socket fail with EAGAIN: try again now and then, as a blocking connect
    // would wait.
    while (::connect(fd, address, length) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EINPROGRESS) {
            if (!await(fd, POLLOUT, stopFd))
                return Probe::Stopped;
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
                return Probe::Unreachable;
            return Probe::Open;
        }
        if (errno != EAGAIN)
            return Probe::Unreachable;
        if (!await(-1, 0, stopFd, 50))
            return Probe::Stopped;
    }
    return Probe::Open;
}

// Sends all of `bytes`; false when the connection is gone.
bool sendAll(int fd, const std::string& bytes, int stopFd, bool& stopped)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!await(fd, POLLOUT, stopFd)) {
                stopped = true;
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// Reads what has come onto `buffer`; false when the connection is gone or
// `stopFd` became readable (then `stopped`).
bool receive(int fd, std::string& buffer, int stopFd, bool& stopped)
{
    for (;;) {
        if (!await(fd, POLLIN, stopFd)) {
            stopped = true;
            return false;
        }
        char bytes[4096];
        const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
        if (n > 0) {
            buffer.append(bytes, std::size_t(n));
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        return false;
    }
}

// ---- The Hello message and its reply, in D-Bus's binary form. ----

void pad(std::string& m, std::size_t alignment)
{
    while (m.size() % alignment)
        m += '\0';
}

void putUint32(std::string& m, std::uint32_t value)  // little-endian
{
    for (int shift = 0; shift < 32; shift += 8)
        m += char((value >> shift) & 0xff);
}

void putStringField(std::string& m, char code, char type, const std::string& value)
{
    pad(m, 8);  // each header field is a struct
    m += code;
    m += '\1';  // its variant's signature: one type
    m += type;
    m += '\0';
    pad(m, 4);
    putUint32(m, std::uint32_t(value.size()));
    m += value;
    m += '\0';
}

std::string helloMessage()
{
    std::string m = "l";  // little-endian
    m += '\1';            // METHOD_CALL
    m += '\0';            // no flags
    m += '\1';            // protocol version
    putUint32(m, 0);      // body length: Hello takes no arguments
    putUint32(m, kHelloSerial);
    putUint32(m, 0);  // the fields' length, set below
    const std::string bus = "org.freedesktop.DBus";
    putStringField(m, 1, 'o', "/org/freedesktop/DBus");  // PATH
    putStringField(m, 2, 's', bus);                      // INTERFACE
    putStringField(m, 3, 's', "Hello");                  // MEMBER
    putStringField(m, 6, 's', bus);                      // DESTINATION
    std::string fields;
    putUint32(fields, std::uint32_t(m.size() - 16));
    m.replace(12, 4, fields);
    pad(m, 8);  // the body begins on an 8-byte boundary
    return m;
}

enum class Reading { More, Reply, Other, Unreadable };

// Reads the first message in `buffer`: whether it is the reply to Hello,
// another whole message (then taken off the buffer), or not whole yet.
Reading readMessage(std::string& buffer)
{
    if (buffer.size() < 16)
        return Reading::More;
    const auto* b = reinterpret_cast<const unsigned char*>(buffer.data());
    const bool little = b[0] == 'l';
    if (!little && b[0] != 'B')
        return Reading::Unreadable;
    const auto uint32At = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t(b[at + i]) << (little ? 8 * i : 8 * (3 - i));
        return value;
    };
    const std::uint64_t bodyLength = uint32At(4);
    const std::uint64_t fieldsEnd = 16 + std::uint64_t(uint32At(12));
    const std::uint64_t total = (fieldsEnd + 7) / 8 * 8 + bodyLength;
    if (total > kMostRead)
        return Reading::Unreadable;
    if (buffer.size() < total)
        return Reading::More;
    const unsigned type = b[1];
    std::optional<std::uint32_t> replySerial;
    for (std::size_t at = 16; at < fieldsEnd;) {
        at = (at + 7) / 8 * 8;
        if (at + 3 > fieldsEnd)
            break;
        const unsigned code = b[at];
        const std::size_t signatureLength = b[at + 1];
        if (signatureLength != 1)
            break;  // header fields hold basic types only
        const char kind = char(b[at + 2]);
        at += 4;
        if (kind == 'u') {
            at = (at + 3) / 4 * 4;
            if (at + 4 > fieldsEnd)
                break;
            if (code == 5)  // REPLY_SERIAL
                replySerial = uint32At(at);
            at += 4;
        } else if (kind == 's' || kind == 'o') {
            at = (at + 3) / 4 * 4;
            if (at + 4 > fieldsEnd)
                break;
            at += 4 + std::size_t(uint32At(at)) + 1;
        } else if (kind == 'g') {
            if (at >= fieldsEnd)
                break;
            at += 1 + std::size_t(b[at]) + 1;
        } else {
            break;
        }
    }
    const bool reply = (type == 2 || type == 3) && replySerial == kHelloSerial;  // METHOD_RETURN, ERROR
    buffer.erase(0, std::size_t(total));
    return reply ? Reading::Reply : Reading::Other;
}

// ---- Authentication. ----

std::string hexOf(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes).toHex().toStdString();
}

// The next line from the daemon, without its "\r\n"; none when the
// connection is gone or `stopFd` became readable (then `stopped`).
std::optional<std::string> readLine(int fd, std::string& buffer, int stopFd, bool& stopped)
{
    std::size_t end;
    while ((end = buffer.find("\r\n")) == std::string::npos) {
        if (buffer.size() > kMostRead || !receive(fd, buffer, stopFd, stopped))
            return std::nullopt;
    }
    std::string line = buffer.substr(0, end);
    buffer.erase(0, end + 2);
    return line;
}

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// The cookie `id` of the user's keyring `context`, as libdbus keeps them in
// ~/.dbus-keyrings (lines of "<id> <time> <cookie>"); none when there is none.
std::optional<std::string> keyringCookie(const std::string& context, const std::string& id)
{
    // A context names a file of the keyring folder and nothing else.
    if (context.empty() || context.find_first_of("/\\. \t\r\n") != std::string::npos)
        return std::nullopt;
    passwd entry = {};
    passwd* found = nullptr;
    char strings[4096];
    if (::getpwuid_r(::getuid(), &entry, strings, sizeof strings, &found) != 0 || !found)
        return std::nullopt;
    std::ifstream keyring(std::string(found->pw_dir) + "/.dbus-keyrings/" + context);
    std::string cookieId, time, cookie;
    while (keyring >> cookieId >> time >> cookie) {
        if (cookieId == id)
            return cookie;
    }
    return std::nullopt;
}

// DBUS_COOKIE_SHA1, where a daemon cannot see who connects (over TCP): the
// daemon names a cookie of the user's keyring and a challenge; the answer is
// our own challenge and the SHA-1 of both challenges and the cookie. Returns
// the daemon's last line; none when the connection is gone or stopped.
std::optional<std::string> cookieAuth(int fd, std::string& buffer, int stopFd, bool& stopped)
{
    if (!sendAll(fd, "AUTH DBUS_COOKIE_SHA1 " + hexOf(std::to_string(::getuid())) + "\r\n", stopFd, stopped))
        return std::nullopt;
    const auto line = readLine(fd, buffer, stopFd, stopped);
    if (!line || !startsWith(*line, "DATA "))
        return line;
    std::istringstream words(QByteArray::fromHex(QByteArray::fromStdString(line->substr(5))).toStdString());
    std::string context, id, serverChallenge;
    words >> context >> id >> serverChallenge;
    const auto cookie = keyringCookie(context, id);
    char random[16];
    if (!cookie || ::getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
        return "REJECTED";  // not ours to prove: libdbus goes on from here
    const std::string clientChallenge = hexOf(std::string(random, sizeof random));
    const std::string digest = hexOf(QCryptographicHash::hash(
        QByteArray::fromStdString(serverChallenge + ":" + clientChallenge + ":" + *cookie),
        QCryptographicHash::Sha1).toStdString());
    if (!sendAll(fd, "DATA " + hexOf(clientChallenge + " " + digest) + "\r\n", stopFd, stopped))
        return std::nullopt;
    return readLine(fd, buffer, stopFd, stopped);
}

// ---- The handshake on an open connection. ----

Probe handshake(int fd, int stopFd)
{
    bool stopped = false;
    const auto gone = [&] { return stopped ? Probe::Stopped : Probe::Answered; };
    const std::string nul(1, '\0');
    if (!sendAll(fd, nul + "AUTH EXTERNAL " + hexOf(std::to_string(::getuid())) + "\r\n", stopFd, stopped))
        return gone();
    std::string buffer;
    auto answer = readLine(fd, buffer, stopFd, stopped);
    if (answer && startsWith(*answer, "REJECTED") && answer->find(" DBUS_COOKIE_SHA1") != std::string::npos)
        answer = cookieAuth(fd, buffer, stopFd, stopped);
    if (!answer)
        return gone();
    if (*answer != "OK" && !startsWith(*answer, "OK "))
        return Probe::Answered;  // a live daemon that takes another way in: libdbus goes on from here
    buffer.clear();  // nothing more comes before BEGIN

    if (!sendAll(fd, "BEGIN\r\n" + helloMessage(), stopFd, stopped))
        return gone();
    for (;;) {
        switch (readMessage(buffer)) {
        case Reading::Reply:
        case Reading::Unreadable:
            return Probe::Answered;
        case Reading::Other:
            continue;
        case Reading::More:
            if (!receive(fd, buffer, stopFd, stopped))
                return gone();
        }
    }
}

// ---- The transports. ----

Probe probeUnix(const BusAddressEntry& entry, int stopFd)
{
    const auto path = entry.keys.find("path");
    const auto abstract = entry.keys.find("abstract");
    const bool isAbstract = path == entry.keys.end();
    if (isAbstract && abstract == entry.keys.end())
        return Probe::Unreachable;  // listening addresses only (tmpdir=, dir=, runtime=)
    const std::string& name = isAbstract ? abstract->second : path->second;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::size_t offset = isAbstract ? 1 : 0;  // abstract names begin with a NUL
    if (name.size() + offset >= sizeof address.sun_path)
        return Probe::Unreachable;
    std::memcpy(address.sun_path + offset, name.data(), name.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + name.size() + (isAbstract ? 0 : 1));
    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        return Probe::Unreachable;
    const Probe connected = connectTo(socket.fd(), reinterpret_cast<const sockaddr*>(&address), length, stopFd);
    return connected == Probe::Open ? handshake(socket.fd(), stopFd) : connected;
}

Probe probeTcp(const BusAddressEntry& entry, int stopFd)
{
    const auto value = [&](const char* key, const char* otherwise) {
        const auto found = entry.keys.find(key);
        return found == entry.keys.end() ? std::string(otherwise) : found->second;
    };
    const std::string host = value("host", "localhost");
    const std::string port = value("port", "");
    const std::string family = value("family", "");
    if (port.empty())
        return Probe::Unreachable;
    addrinfo hints = {};
    hints.ai_family = family == "ipv4" ? AF_INET : family == "ipv6" ? AF_INET6 : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return Probe::Unreachable;
    Probe result = Probe::Unreachable;
    for (const addrinfo* a = found; a && result == Probe::Unreachable; a = a->ai_next) {
        const Socket socket(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (socket.fd() < 0)
            continue;
        result = connectTo(socket.fd(), a->ai_addr, a->ai_addrlen, stopFd);
        if (result == Probe::Open)
            result = handshake(socket.fd(), stopFd);
    }
    ::freeaddrinfo(found);
    return result;
}

}  // namespace

bool awaitBusAnswer(const std::string& address, int stopFd)
{
    const auto entries = parseBusAddress(address);
    if (!entries)
        return true;  // libdbus refuses it at once
    for (const BusAddressEntry& entry : *entries) {
        const Probe probe = entry.transport == "unix" ? probeUnix(entry, stopFd)
                            : entry.transport == "tcp" ? probeTcp(entry, stopFd)
                                                       : Probe::NotProbed;
        switch (probe) {
        case Probe::Answered:
        case Probe::NotProbed:  // Qt tries it as before
            return true;
        case Probe::Stopped:
            return false;
        case Probe::Open:  // not an outcome of a probe
        case Probe::Unreachable:
            break;
        }
    }
    return true;
}
