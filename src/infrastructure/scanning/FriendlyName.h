#pragma once
// Display names for the names scans find, usually application identifiers
// ("org.mozilla.firefox" -> "Firefox"). Cached for the life of the process: a name keeps the
// display text first computed for it.
#include <map>
#include <mutex>
#include <string>

namespace ovra {

class FriendlyNameStore {
public:
    std::mutex lock;
    std::map<std::string, std::string> cache;
};

namespace FriendlyName {

FriendlyNameStore& store();
const std::map<std::string, std::string>& knownNames();
std::string displayName(const std::string& name);

} // namespace FriendlyName

} // namespace ovra
