#include "domain/FileUrl.h"

#include "common/PercentEncoding.h"

#include <cctype>

namespace ovra {

std::string fileUrlText(const std::filesystem::path& path) {
    // The URL path set: unreserved characters, sub-delimiters, ":", "@" and "/".
    return "file://" + percentEncode(path.native(), "!$&'()*+,/:;=@");
}

std::optional<std::filesystem::path> pathFromFileUrlText(std::string_view text) {
    constexpr std::string_view scheme = "file://";
    if (text.size() < scheme.size()) return std::nullopt;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))) != scheme[i]) return std::nullopt;
    text.remove_prefix(scheme.size());
    if (text.substr(0, 9) == "localhost") text.remove_prefix(9);
    if (text.empty() || text.front() != '/') return std::nullopt;
    // The query and fragment are cut before decoding, so an escaped "#" stays in the name:
    // "/a%23b?x" gives "/a#b".
    const auto path = percentDecode(text.substr(0, text.find_first_of("?#")));
    if (!path || path->find('\0') != std::string::npos) return std::nullopt;
    return std::filesystem::path(*path);
}

} // namespace ovra
