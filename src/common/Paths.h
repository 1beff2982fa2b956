#pragma once
// Path handling with the semantics the rest of the system expects of file locations.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

namespace fs = std::filesystem;

// Lexical standardization: drops "." and empty components, resolves ".." against the
// preceding component ("/.." stays "/"), and drops a trailing "/" (except for "/").
// A relative path stays relative. Touches no disk.
fs::path standardized(const fs::path& p);

// Resolves symbolic links along the path as far as it exists, then appends the missing
// tail unchanged, and standardizes the result. Never fails.
fs::path resolvingSymlinks(const fs::path& p);

// Resolves links in the parent folders only: the last component is kept as it is, so an
// item that is itself a link is judged by its own location.
fs::path resolvingSymlinksInParent(const fs::path& p);

// True for text that standardized() leaves as it is and that is absolute: no empty, "." or ".."
// component and no trailing "/" ("/" itself is). Looks at the text only.
bool isStandardizedAbsolute(std::string_view text);
// pathComponents() of such a text, without building a path.
std::vector<std::string> componentsOfStandardized(std::string_view text);

// True for a path that can be acted on exactly as written: absolute, standardized (no ".",
// "..", empty components or trailing "/"), not the root, and free of NUL bytes.
bool isExactPath(const fs::path& p);

// Components of an absolute path with a leading "/" ("/a/b" -> {"/", "a", "b"}); of a relative
// one without it. Standardizes first.
std::vector<std::string> pathComponents(const fs::path& p);

// True when `child` equals `parent` or lies below it, comparing whole components of the
// standardized texts.
bool isSameOrInside(const fs::path& child, const fs::path& parent);
bool isStrictlyInside(const fs::path& child, const fs::path& parent);

// The last component of a standardized path ("" for "/").
std::string lastComponent(const fs::path& p);

// Home folder: $HOME, else the password database.
fs::path homeFolder();

// Replaces a leading "~" or "~/" with the home folder; other paths are returned unchanged.
fs::path expandTilde(std::string_view pattern, const fs::path& home);

} // namespace ovra
