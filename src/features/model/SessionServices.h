#pragma once
// What a cleaning session needs of the rest of the app, as plain calls so a test can hand in
// fakes. The comment on each member says on which thread the session calls it.
#include "domain/CleaningRun.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace ovra {

class Notifier;
class OvraEnvironment;

struct SessionServices {
    using Clock = std::chrono::steady_clock;

    // Worker thread: what a clean and an undo act through (engine, history, identities,
    // notifications and the app-wide announcement).
    CleaningRun::Ports cleaning;

    // Worker thread: the ignore list and the permission probe, asked after a scan.
    std::function<bool(const std::filesystem::path& url)> isIgnored;
    std::function<bool()> hasFullDiskAccess;
    // GUI thread.
    std::function<void(const std::filesystem::path& url)> addIgnored;
    // GUI thread: whether a location lies inside a Trash folder (it is then deleted for good).
    std::function<bool(const std::filesystem::path& url)> isInTrash;
    // GUI thread: whether a trashed entry is still there (stale undo state is dropped).
    std::function<bool(const std::filesystem::path& trashed)> exists;
    // GUI thread: shows one trashed item in the file manager.
    std::function<void(const std::filesystem::path& trashed)> reveal;
    // Any thread: the monotonic clock of the progress gate.
    std::function<Clock::time_point()> clock;

    // Every call wired to the environment's services, the desktop's notifications and the
    // app-wide announcer. Call on the GUI thread.
    static SessionServices live(const std::shared_ptr<OvraEnvironment>& env, std::shared_ptr<Notifier> notifier);
};

} // namespace ovra
