#include "domain/SafetyEngine.h"

#include "common/Paths.h"

namespace ovra {

std::optional<std::filesystem::path> SafetyEngine::judgedLocation(const std::filesystem::path& url) const {
    if (!isExactPath(url)) return std::nullopt;
    return url;
}

} // namespace ovra
