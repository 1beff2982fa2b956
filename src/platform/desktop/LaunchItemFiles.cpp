/*
 * Turns autostart entries and systemd units into one property-list shape with a label, an optional
 * program and the arguments. Both readers fetch the text under a size limit, pick the command with
 * iniValue, split it into words and hand those to launchShape. They differ in clean-up: field
 * codes go after the split, unit prefixes before it. Any step that yields nothing ends the read
 * with nothing.
 */
#include "platform/desktop/LaunchItemFiles.h"

#include "common/AtomicFile.h"
#include "platform/desktop/IniGroup.h"

namespace ovra {

namespace {

constexpr std::size_t kMaxFileBytes = 1u << 20;

// The value of `key` in `section` of an INI-like file (first occurrence).
std::optional<std::string> iniValue(std::string_view text, std::string_view section, const std::string& key) {
    const auto keys = iniGroup(text, section);
    if (!keys) return std::nullopt;
    const auto it = keys->find(key);
    if (it == keys->end()) return std::nullopt;
    return it->second;
}

PlistValue launchShape(std::string label, const std::vector<std::string>& words) {
    PlistDictionary dict;
    dict.emplace_back("Label", PlistValue(std::move(label)));
    // Only an absolute path is given as Program; a bare name such as "env" appears just as the
    // first argument.
    if (!words.empty() && words.front().starts_with('/')) dict.emplace_back("Program", PlistValue(words.front()));
    PlistArray args;
    for (const auto& w : words) args.emplace_back(w);
    dict.emplace_back("ProgramArguments", PlistValue(std::move(args)));
    return PlistValue(std::move(dict));
}

} // namespace

std::optional<std::vector<std::string>> splitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: a '' b gives three words, the middle one
    // empty, while extra blanks add none.
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Within double quotes a backslash takes the next character literally; within single
        // quotes it is an ordinary character. Blanks in either kind of quotes stay in the word.
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < line.size())
                word += line[++i];
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            // The word may have been moved from, so it is cleared before it is used again.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // A quote still open at the end makes the whole line invalid; no partial list is returned.
    if (quote) return std::nullopt;
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::optional<PlistValue> readAutostartEntry(const std::filesystem::path& file) {
    const auto text = readFile(file, kMaxFileBytes);
    if (!text) return std::nullopt;
    const auto exec = iniValue(*text, "Desktop Entry", "Exec");
    if (!exec) return std::nullopt;
    auto words = splitCommandLine(*exec);
    if (!words) return std::nullopt;
    // Only a word that is exactly '%' and one character goes: "app %U" leaves "app", while
    // "--file=%f" stays as written.
    std::erase_if(*words, [](const std::string& w) { return w.size() == 2 && w[0] == '%'; });
    // The label drops the extension here ("foo.desktop" gives "foo"), whereas a unit keeps its
    // full file name.
    return launchShape(file.stem().string(), *words);
}

std::optional<PlistValue> readSystemdUnit(const std::filesystem::path& file) {
    const auto text = readFile(file, kMaxFileBytes);
    if (!text) return std::nullopt;
    auto exec = iniValue(*text, "Service", "ExecStart");
    if (!exec) return std::nullopt;
    std::string_view command = *exec;
    // Prefixes can be stacked, so "-+/bin/a x" becomes "/bin/a x". They must go before the split,
    // or the first word would not start with '/' and launchShape would leave out Program.
    while (!command.empty() && std::string_view("-@+!:").find(command.front()) != std::string_view::npos)
        command.remove_prefix(1);
    auto words = splitCommandLine(command);
    if (!words) return std::nullopt;
    return launchShape(file.filename().string(), *words);
}

} // namespace ovra
