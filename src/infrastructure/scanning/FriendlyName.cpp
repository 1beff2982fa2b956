/*
 * Turns an identifier-like name into a display text and remembers the answer in one process-wide
 * map. A lookup tries the cache, then the installed applications, then a fixed table, and falls
 * back to the name itself. The cache is read and written under the store's lock, while the lookup
 * in between runs without it.
 */
#include "infrastructure/scanning/FriendlyName.h"

#include "platform/desktop/DesktopApplications.h"

#include <vector>

namespace ovra::FriendlyName {

namespace {

// `what` must not be empty: an empty text is found at every position and the loop would not end.
void eraseAll(std::string& text, const std::string& what) {
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos)) text.erase(pos, what.size());
}

std::string compute(const std::string& name) {
    if (name.find('.') == std::string::npos || name.find(' ') != std::string::npos) return name;
    std::size_t pieces = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        auto dot = name.find('.', start);
        if (dot == std::string::npos) dot = name.size();
        if (dot > start) ++pieces;
        // Without a further dot, `dot` is the size, so `start` passes the end and the loop stops.
        // Empty pieces are not counted: ".config" has one piece and is returned unchanged.
        start = dot + 1;
    }
    if (pieces < 2) return name;
    // Folders are re-read on each lookup: installed applications change while the app runs.
    if (auto installed = DesktopApplications().displayName(name)) {
        std::string text = *installed;
        eraseAll(text, ".app");
        return text;
    }
    const auto& known = knownNames();
    if (auto it = known.find(name); it != known.end()) return it->second;
    return name;
}

} // namespace

FriendlyNameStore& store() {
    static FriendlyNameStore instance;
    return instance;
}

const std::map<std::string, std::string>& knownNames() {
    static const std::map<std::string, std::string> names{
        {"com.apple.Safari", "Safari"},
        {"com.google.Chrome", "Google Chrome"},
        {"com.microsoft.VSCode", "VS Code"},
        {"com.microsoft.edgemac", "Microsoft Edge"},
        {"company.thebrowser.Browser", "Arc"},
        {"com.spotify.client", "Spotify"},
        {"com.tinyspeck.slackmacgap", "Slack"},
        {"com.hnc.Discord", "Discord"},
        {"ru.keepcoder.Telegram", "Telegram"},
        {"com.openai.chat", "ChatGPT"},
        {"com.anthropic.claudefordesktop", "Claude"},
        {"com.figma.Desktop", "Figma"},
    };
    return names;
}

std::string displayName(const std::string& name) {
    auto& s = store();
    {
        std::lock_guard guard(s.lock);
        if (auto it = s.cache.find(name); it != s.cache.end()) return it->second;
    }
    // Computed outside the lock so that reading application folders does not hold up other names;
    // two threads missing the same name may both compute it.
    std::string text = compute(name);
    std::lock_guard guard(s.lock);
    s.cache[name] = text;
    return text;
}

} // namespace ovra::FriendlyName
