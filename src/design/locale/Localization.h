#pragma once
// Text lookup by the Simplified Chinese source text, in the current interface language.
// Callable from any thread. Service code passes and gets UTF-8 std::string; UI code QString.
//
//   oLoc("加载中")
//   oLocF("已释放 %@ · 清理 %d 项", sizeText, count)      or   oLocF(key, {sizeText, count})
//
// oLocF formats in the C locale (a point as decimal separator, no grouping). It uses a
// translation only when its placeholders match the key's; otherwise the key itself is the format.
#include "common/Format.h"
#include "design/locale/OLoc.h"

#include <QString>

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ovra {

// The std::string forms are OLoc.h's.
inline std::string oLoc(const char* key) { return oLoc(std::string_view(key ? key : "")); }
QString oLoc(const QString& key);

inline std::string oLocF(const char* key, const std::vector<FormatArg>& args) {
    return oLocF(std::string_view(key ? key : ""), args);
}
QString oLocF(const QString& key, const std::vector<FormatArg>& args);

// One format argument of oLocF: anything FormatArg takes, or a Qt string.
template <class T>
concept OLocArg = std::is_constructible_v<FormatArg, T> || std::is_constructible_v<QString, T>;

template <OLocArg T>
FormatArg oLocArg(T&& value) {
    if constexpr (std::is_constructible_v<FormatArg, T>)
        return FormatArg(std::forward<T>(value));
    else
        return FormatArg(QString(std::forward<T>(value)).toStdString());
}

template <OLocArg... A>
std::string oLocF(const char* key, A&&... args) {
    return oLocF(key, std::vector<FormatArg>{oLocArg(std::forward<A>(args))...});
}
template <OLocArg... A>
std::string oLocF(std::string_view key, A&&... args) {
    return oLocF(key, std::vector<FormatArg>{oLocArg(std::forward<A>(args))...});
}
template <OLocArg... A>
QString oLocF(const QString& key, A&&... args) {
    return oLocF(key, std::vector<FormatArg>{oLocArg(std::forward<A>(args))...});
}

} // namespace ovra
