#pragma once
// The duplicates screen: a folder bar over a session of its own that finds files with the same
// content under the chosen folder (Downloads at first); each group keeps one copy unselected.
// The page owns its session: leaving it discards the results. GUI thread only.
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace ovra {

class FolderChooser;
class ModuleSessionViewModel;
class OLabel;
struct PageContext;

// The scan root, shared by the folder bar and the scan running on a worker thread.
class PathBox {
public:
    explicit PathBox(std::filesystem::path url) : url_(std::move(url)) {}
    std::filesystem::path get() const {
        std::lock_guard lock(lock_);
        return url_;
    }
    void set(std::filesystem::path url) {
        std::lock_guard lock(lock_);
        url_ = std::move(url);
    }

private:
    mutable std::mutex lock_;
    std::filesystem::path url_;
};

class DuplicatesPage : public QWidget {
    Q_OBJECT
public:
    DuplicatesPage(const PageContext& context, std::shared_ptr<FolderChooser> chooser, QWidget* parent = nullptr);
    ~DuplicatesPage() override;

    // Asks for a folder; a chosen one becomes the root and is scanned at once.
    void pickFolder();

    std::filesystem::path root() const { return box_->get(); }
    const std::shared_ptr<ModuleSessionViewModel>& session() const { return session_; }

private:
    std::shared_ptr<PathBox> box_;
    std::shared_ptr<FolderChooser> chooser_;
    std::shared_ptr<ModuleSessionViewModel> session_;
    OLabel* path_;
    OLabel* limits_;
};

// What the duplicates scan leaves out, for the strip under the folder bar: before a result the
// size floor and the cap on groups; with one (`groupsFound`) the floor and whether the cap cut
// the list short.
QString duplicatesLimitsText(std::optional<std::size_t> groupsFound, std::int64_t minSizeBytes, int maxGroups);
// The size floor as the page writes it ("1 MiB").
QString duplicatesFloorText(std::int64_t minSizeBytes);

// The user's Downloads folder (its localized name where the desktop has one).
std::filesystem::path defaultDuplicatesRoot();

} // namespace ovra
