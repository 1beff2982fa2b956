/*
 * Finds which known title a stored history text stands for and returns that title in the current
 * language. The source titles are compared first, then the tables of the other languages one by
 * one. A hit leads back to the source title, which is looked up afresh, so the language of the
 * record does not matter.
 */
#include "features/model/HistoryTitle.h"

#include "design/locale/Localization.h"
#include "design/locale/OLang.h"
#include "design/locale/StringsBundle.h"
#include "infrastructure/ModuleCatalog.h"
#include "infrastructure/scanning/ScannerMetadata.h"

#include <optional>
#include <vector>

namespace ovra {

namespace {

constexpr std::string_view kUninstallTitle = "卸载 · %@";

// The source titles a record may carry.
const std::vector<std::string>& sourceTitles() {
    // Built once, on the first call; the initialisation of a local static is thread-safe.
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> out;
        for (const auto& row : ModuleCatalog::all()) out.push_back(row.title);
        out.push_back(ScannerMetadata::privacy().title);
        out.push_back(ScannerMetadata::deepScan().title);
        out.emplace_back("文件粉碎");
        return out;
    }();
    return titles;
}

// The name in `module` when it is `format` (with one "%@") filled in.
std::optional<std::string> filledName(std::string_view module, std::string_view format) {
    const auto at = format.find("%@");
    if (at == std::string_view::npos) return std::nullopt;
    const auto prefix = format.substr(0, at), suffix = format.substr(at + 2);
    // The length test keeps prefix and suffix from overlapping and demands a name of at least one
    // byte: "卸载 · Inkpad" gives "Inkpad", while "卸载 · " alone gives nothing.
    if (module.size() <= prefix.size() + suffix.size() || !module.starts_with(prefix) || !module.ends_with(suffix))
        return std::nullopt;
    return std::string(module.substr(prefix.size(), module.size() - prefix.size() - suffix.size()));
}

} // namespace

std::string historyTitle(std::string_view module, const StringsBundle& bundle) {
    for (const auto& title : sourceTitles())
        if (module == title) return oLoc(std::string_view(title));
    if (auto name = filledName(module, kUninstallTitle)) return oLocF(kUninstallTitle, *name);
    for (const OLang lang : OLang::allCases()) {
        if (lang == OLang::system || lang == OLang::zhHans) continue;
        const auto table = bundle.table(lang.id());
        if (!table) continue;
        for (const auto& title : sourceTitles())
            if (const std::string* text = table->text(title); text && module == *text) return oLoc(std::string_view(title));
        // A translation may put the name anywhere in its format, so text on both sides of it is
        // matched.
        if (const std::string* format = table->format(kUninstallTitle))
            if (auto name = filledName(module, *format)) return oLocF(kUninstallTitle, *name);
    }
    return std::string(module);
}

} // namespace ovra
