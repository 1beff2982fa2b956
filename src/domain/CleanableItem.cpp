/*
 * Builds cleanable items with their defaults filled in and hashes them for use in unordered
 * containers. The constructor settles the detail text and the initial selection, and the hash then
 * covers the same fields that equality compares. Since the selection is one of them, changing a
 * field of an item already used as a key would leave it in the wrong bucket.
 */
#include "domain/CleanableItem.h"

namespace ovra {

// An explicit selection always wins over the default. Without one, a safe item starts selected,
// but a safe item that needs the helper, or an item of any other safety level, starts unselected.
CleanableItem::CleanableItem(Uuid id_, std::filesystem::path url_, std::string displayName_, std::string detail_,
                             std::int64_t size_, SafetyLevel safety_, std::optional<bool> isSelected_, bool requiresHelper_,
                             std::optional<std::string> note_)
    : id(id_),
      url(std::move(url_)),
      displayName(std::move(displayName_)),
      detail(std::move(detail_)),
      size(size_),
      safety(safety_),
      isSelected(isSelected_.value_or(safety_ == SafetyLevel::safe && !requiresHelper_)),
      requiresHelper(requiresHelper_),
      note(std::move(note_)) {
    // Reads the member url, because the parameter url_ has already been moved from by the
    // initializer list.
    if (detail.empty()) detail = url.string();
}

} // namespace ovra

// Equal items must give equal hashes, so a field that equality ignores must not be mixed in here.
// A new field that is compared should be added too, or items differing only in it will collide.
size_t std::hash<ovra::CleanableItem>::operator()(const ovra::CleanableItem& i) const noexcept {
    size_t h = std::hash<ovra::Uuid>{}(i.id);
    // Each step depends on the hash so far, so order counts: swapping the texts of displayName and
    // detail generally gives another result.
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::filesystem::hash_value(i.url));
    mix(std::hash<std::string>{}(i.displayName));
    mix(std::hash<std::string>{}(i.detail));
    mix(std::hash<std::int64_t>{}(i.size));
    mix(static_cast<size_t>(i.safety));
    mix(i.isSelected ? 1 : 2);
    mix(i.requiresHelper ? 3 : 4);
    // An absent note adds a fixed value instead of the hash of an empty string, since equality
    // treats the two as different.
    mix(i.note ? std::hash<std::string>{}(*i.note) : 5);
    mix(static_cast<size_t>(i.origin) + 6);
    return h;
}
