#pragma once
#include "domain/DeleteIntent.h"
#include "domain/ItemOrigin.h"
#include "domain/SafetyVerdict.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

class FolderResolver;

// Judges whether a location may be deleted in a given way. Synchronous, without side effects,
// callable from any thread at the same time.
class SafetyEngine {
public:
    virtual ~SafetyEngine() = default;
    virtual SafetyVerdict verify(const std::filesystem::path& url, DeleteIntent intent) const = 0;

    // verify() for a location met in a walk: `folders` resolves its folders, each folder once
    // for the whole walk, and the verdict is the one verify() gives. The default calls verify().
    virtual SafetyVerdict verifyWalked(const std::filesystem::path& url, DeleteIntent intent, FolderResolver& folders) const;
    // verifyWalked() for a location given as its text, so that a walk's location needs no path
    // built for it (a path keeps a list of its components). The default builds the path.
    virtual SafetyVerdict verifyWalkedText(std::string_view location, DeleteIntent intent, FolderResolver& folders) const;

    // The location that removing `url` must act on: the one verify() judges. Nothing when the
    // path cannot be acted on exactly as judged: it is not absolute and standardized (a ".."
    // or a trailing "/" that the disk would read otherwise), or one of its folders is a link.
    // The default accepts any exact path as it stands.
    virtual std::optional<std::filesystem::path> judgedLocation(const std::filesystem::path& url) const;

    // Why an item of `origin` may not be offered or removed at `location` (as judgedLocation
    // gives it), for any intent; nothing when it may. Items picked by hand answer nothing.
    // The default confines nothing.
    virtual std::optional<std::string> originDenyReason(const std::filesystem::path& location, ItemOrigin origin) const;

    // True when the location is one of the home's content folders or lies inside one. Whole-home
    // scanners show such finds but never select them. The default knows no content folders.
    virtual bool isInContentFolder(const std::filesystem::path& location) const;
    // isInContentFolder() for a location met in a walk, its folders resolved through `folders`.
    virtual bool isInContentFolderWalked(const std::filesystem::path& location, FolderResolver& folders) const;
};

} // namespace ovra
