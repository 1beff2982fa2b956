#include "domain/FileUrl.h"

#include <cctype>
#include <cstring>

namespace ovra {
namespace {

bool allowedInPath(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("!$&'()*+,-./:;=@_~", c) != nullptr && c != '\0';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string fileUrlText(const std::filesystem::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path.native()) {
        if (allowedInPath(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::optional<std::filesystem::path> pathFromFileUrlText(std::string_view text) {
    constexpr std::string_view scheme = "file://";
    if (text.size() < scheme.size()) return std::nullopt;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))) != scheme[i])
            return std::nullopt;
    text.remove_prefix(scheme.size());
    if (text.substr(0, 9) == "localhost") text.remove_prefix(9);
    if (text.empty() || text.front() != '/') return std::nullopt;
    std::string path;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '?' || c == '#') break;
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (c == '\0') return std::nullopt;
        path += c;
    }
    return std::filesystem::path(path);
}

} // namespace ovra
