/*
 * Parses D-Bus address strings into a list of entries, each a transport plus a map of unescaped
 * key/value pairs, and escapes values for writing one. The address is split on ';' and each
 * entry's pairs on ','. Any malformed piece rejects the whole address, not just that entry.
 */
#include "platform/host/linux/BusAddress.h"

#include <cstdio>

namespace {

// Returns -1 for any character that is not a hex digit, which unescape treats as a bad escape.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescape(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // A '%' needs two more characters after it: "a%4" has size 3, so at i=1 the check 3 >= 3
        // rejects it.
        if (i + 2 >= value.size())
            return std::nullopt;
        const int high = hexDigit(value[i + 1]);
        const int low = hexDigit(value[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

// Keeps empty pieces, so "a;;b" gives "a", "", "b", and an empty text gives one empty piece;
// callers skip or reject these.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return parts;
        at = end + 1;
    }
}

}  // namespace

std::optional<std::vector<BusAddressEntry>> parseBusAddress(const std::string& address)
{
    std::vector<BusAddressEntry> entries;
    for (const std::string& text : split(address, ';')) {
        if (text.empty())
            continue;  // libdbus skips empty entries, as after a trailing ';'
        const std::size_t colon = text.find(':');
        // A colon at position 0 means an entry with no transport.
        if (colon == std::string::npos || colon == 0)
            return std::nullopt;
        BusAddressEntry entry{text.substr(0, colon), {}};
        const std::string pairs = text.substr(colon + 1);
        if (!pairs.empty()) {
            for (const std::string& pair : split(pairs, ',')) {
                const std::size_t equals = pair.find('=');
                if (equals == std::string::npos || equals == 0)
                    return std::nullopt;
                const auto value = unescape(pair.substr(equals + 1));
                if (!value)
                    return std::nullopt;
                // A repeated key keeps its last value.
                entry.keys[pair.substr(0, equals)] = *value;
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string escapeBusAddressValue(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
            c == '/' || c == '.' || c == '\\' || c == '*') {
            out += c;
        } else {
            char hex[4];
            // The buffer of 4 holds '%', two hex digits and the NUL. The byte is passed unsigned
            // so that values of 0x80 and above print as two digits; a space becomes "%20".
            std::snprintf(hex, sizeof hex, "%%%02x", unsigned(byte));
            out += hex;
        }
    }
    return out;
}
