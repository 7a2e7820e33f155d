#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// D-Bus addresses as libdbus reads and writes them: entries separated by
// ';', each "transport:key=value,key=value", values escaped with %XX.

// One entry of an address, its values unescaped.
struct BusAddressEntry {
    std::string transport;  // "unix", "tcp", "unixexec", ...
    std::map<std::string, std::string> keys;
};

// The entries of `address` in order; none when it is malformed anywhere (an
// entry without a transport, a key without '=', a bad escape), as libdbus
// then refuses the whole address.
std::optional<std::vector<BusAddressEntry>> parseBusAddress(const std::string& address);

// `value` escaped for an address: every byte but [-0-9A-Za-z_/.\*] as %XX.
std::string escapeBusAddressValue(const std::string& value);
