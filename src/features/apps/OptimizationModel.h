#pragma once
// The optimisation page's state: the running desktop apps with their memory, the selection
// for a batch quit and its completion figures, the startup items and the warning of the last
// switch. Lists are read, apps asked to quit and items switched off the GUI thread. GUI
// thread only.
#include "infrastructure/system/StartupItem.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ovra {

class OptimizationService;
class ProcessSampler;

class OptimizationModel : public QObject {
    Q_OBJECT
public:
    OptimizationModel(std::shared_ptr<OptimizationService> service, std::shared_ptr<ProcessSampler> sampler,
                      QObject* parent = nullptr);
    ~OptimizationModel() override;

    const std::vector<RunningAppItem>& runningApps() const { return runningApps_; }
    const std::vector<StartupItem>& agents() const { return agents_; }
    const std::map<std::int32_t, std::int64_t>& memByPID() const { return memByPID_; }
    int tab() const { return tab_; }
    const std::optional<std::string>& toggleWarning() const { return toggleWarning_; }
    const std::set<std::int32_t>& selection() const { return selection_; }
    const std::optional<std::int64_t>& quitFreed() const { return quitFreed_; }
    int quitCount() const { return quitCount_; }
    // A reload was asked for and its lists have not arrived yet.
    bool loading() const { return pendingReloads_ > 0; }
    bool loadedOnce() const { return loadedOnce_; }

    // Both lists and the memory figures, read again in the background.
    void reload();
    void setTab(int tab);

    bool allRunningSelected() const;
    void toggleAllRunning(bool select);
    void toggleSelect(std::int32_t pid);
    std::int64_t selectedMemory() const;

    // Asks one app to quit, then reloads.
    void quit(const RunningAppItem& app);
    // Asks every selected app to quit and opens the completion figures.
    void batchQuit();
    void finishCompletion();

    void setEnabled(const StartupItem& item, bool enabled);
    void reveal(const StartupItem& item);
    void dismissWarning();

signals:
    void changed();

private:
    std::shared_ptr<OptimizationService> service_;
    std::shared_ptr<ProcessSampler> sampler_;
    std::vector<RunningAppItem> runningApps_;
    std::vector<StartupItem> agents_;
    std::map<std::int32_t, std::int64_t> memByPID_;
    // The start time of every process listed so far: a quit request names the process it
    // was shown for, never one that took over its identifier since.
    std::map<std::int32_t, std::uint64_t> startTicks_;
    int tab_ = 0;
    std::optional<std::string> toggleWarning_;
    std::set<std::int32_t> selection_;
    std::optional<std::int64_t> quitFreed_;
    int quitCount_ = 0;
    int pendingReloads_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t applied_ = 0;
    bool loadedOnce_ = false;
};

} // namespace ovra
