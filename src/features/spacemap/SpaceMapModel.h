#pragma once
// The space view's page model: the folder to analyse, the scan with its live byte count, the
// size tree it produced and the drill path into it. Only reads the disk. GUI thread only.
#include "domain/DiskNode.h"
#include "domain/ScanProgress.h"
#include "infrastructure/BackgroundCall.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace ovra {

class DiskTreeScanner;

class SpaceMapModel : public QObject {
    Q_OBJECT
public:
    // A blocking scan of one folder (the disk-tree scanner in the app, a fake in tests).
    using ScanFunction =
        std::function<std::shared_ptr<DiskNode>(const std::filesystem::path&, const ProgressCallback&, std::stop_token)>;
    // Asks the user for a folder; nothing when the dialog is closed without one.
    using FolderPicker = std::function<std::optional<std::filesystem::path>()>;

    struct Options {
        QStringList arguments;      // the process arguments ("--scanpath=")
        std::filesystem::path home; // the default folder to scan
        FolderPicker pickFolder;    // empty: nothing is chosen
    };

    static ScanFunction scannerFunction(std::shared_ptr<DiskTreeScanner> scanner);

    SpaceMapModel(ScanFunction scan, Options options, QObject* parent = nullptr);
    ~SpaceMapModel() override;

    const std::shared_ptr<DiskNode>& root() const { return root_; }
    const std::vector<std::shared_ptr<DiskNode>>& stack() const { return stack_; }
    bool isScanning() const { return isScanning_; }
    std::int64_t scannedBytes() const { return scannedBytes_; }
    const QString& scanMessage() const { return scanMessage_; }
    const std::filesystem::path& scanRoot() const { return scanRoot_; }
    void setScanRoot(std::filesystem::path path);
    // The node shown: the end of the drill path, else the root.
    std::shared_ptr<DiskNode> current() const;

    // Starts a scan of scanRoot, cancelling the one running.
    void scan();
    // Stops the running scan; its tree and any later progress are dropped.
    void cancel();
    // Goes down into `node` (a descendant of the current node) when it is a folder with children.
    bool drill(const DiskNode* node);
    // Cuts the drill path to its first index + 1 elements; a negative index empties it.
    void pop(int index);
    // One level up (only meaningful while the drill path is not empty).
    void up() { pop(static_cast<int>(stack_.size()) - 2); }
    // Asks for a folder and scans it when one is chosen.
    void chooseFolder();

    // A progress report of scan number `generation`; reports of an earlier scan, or arriving
    // after the scan ended or was cancelled, are dropped.
    void applyProgress(std::uint64_t generation, const ScanProgress& progress);
    std::uint64_t generation() const { return generation_; }

signals:
    void changed();

private:
    void finish(std::uint64_t generation, std::shared_ptr<DiskNode> tree);
    void releaseTree(std::shared_ptr<DiskNode> tree);

    ScanFunction scan_;
    Options options_;
    std::shared_ptr<DiskNode> root_;
    std::vector<std::shared_ptr<DiskNode>> stack_;
    bool isScanning_ = false;
    std::int64_t scannedBytes_ = 0;
    QString scanMessage_;
    std::filesystem::path scanRoot_;
    BackgroundTicket task_;
    std::uint64_t generation_ = 0;
};

// The folder named by the first "--scanpath=" argument, if any.
std::optional<std::filesystem::path> scanPathArgument(const QStringList& arguments);

} // namespace ovra
