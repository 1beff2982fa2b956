#pragma once
// The state behind the hardware page: the static facts loaded once per showing and the health
// readings of the live monitor, which the model leases while the page is shown (a detail pass
// every two seconds), with a short battery power history. The static load runs off the GUI
// thread through the background-call helper; results are published on the GUI thread and
// announced with changed(). GUI thread only.
#include "features/hardware/HardwareSources.h"
#include "infrastructure/monitoring/MetricsLease.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace ovra {

class HardwareViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int powerCap = 48;
    // Seconds between the monitor's detail passes while the page is shown.
    static constexpr double detailInterval = 2.0;

    // `monitor` (may be none, and may go before the model) gives the live readings.
    explicit HardwareViewModel(std::shared_ptr<HardwareSources> sources, LiveMonitor* monitor = nullptr,
                               QObject* parent = nullptr);
    ~HardwareViewModel() override;

    // Loads the static facts, leases the monitor and shows its readings; nothing while running.
    void start();
    // Gives the lease back; a static load already under way still publishes.
    void stop();
    bool running() const { return running_; }
    // Takes the monitor's current readings, as each detail pass does while running.
    void refresh();
    // The volumes shown: the last detail pass's (the static load's until there is one), the
    // one holding the home folder with the space the monitor's last tick read.
    static std::vector<StorageHealth> shownStorage(std::vector<StorageHealth> volumes,
                                                   const std::optional<VolumeCapacity>& homeCapacity,
                                                   const std::filesystem::path& home);

    // The mean of the current readings of one category; absent without any.
    std::optional<double> temperature(TempReading::Category category) const;
    std::optional<WallTime> bootDate() const { return sources_->bootDate(); }

    const std::optional<HardwareProfile>& profile() const { return profile_; }
    const std::optional<BatteryHealth>& battery() const { return detail_.battery; }
    const std::optional<GPUInfo>& gpu() const { return detail_.gpu; }
    const std::vector<StorageHealth>& storage() const { return storage_; }
    const std::vector<DisplayInfo>& displays() const { return displays_; }
    const std::vector<TempReading>& temps() const { return detail_.temperatures; }
    const std::vector<FanInfo>& fans() const { return detail_.fans; }
    const std::optional<NVMeSMART>& smart() const { return smart_; }
    const std::optional<HardwareDetails>& details() const { return details_; }
    bool loaded() const { return loaded_; }
    const std::vector<double>& powerHistory() const { return powerHistory_; }
    const std::vector<NetworkInterfaceInfo>& interfaces() const { return detail_.interfaces; }
    const std::optional<WiFiInfo>& wifi() const { return detail_.wifi; }
    std::optional<double> freqP() const { return freqP_; }
    std::optional<double> freqE() const { return freqE_; }
    std::optional<ThermalLevel> thermal() const { return thermal_; }

    // How many static loads were started and readings taken (tests and diagnostics).
    int staticLoads() const { return staticLoads_; }
    int healthReads() const { return healthReads_; }
    // Whether a static load is still under way.
    bool busy() const { return staticInFlight_; }

signals:
    // Anything the page shows changed.
    void changed();
    // Only the volumes' space changed (the monitor's tick measured the home's volume anew).
    void storageChanged();

private:
    void loadStatic();
    void publishStatic(HardwareStaticFacts facts);
    void publishHealth(HardwareReadings readings);
    // At every tick of the monitor: the storage figures follow its reading of the volume.
    void takeTick();
    // storage_ made anew; whether it shows other figures than before.
    bool updateStorage();

    std::shared_ptr<HardwareSources> sources_;
    QPointer<LiveMonitor> monitor_;
    MetricsLease lease_; // on the monitor while running
    bool running_ = false;
    bool staticInFlight_ = false;
    int staticLoads_ = 0;
    int healthReads_ = 0;

    std::optional<HardwareProfile> profile_;
    DetailReading detail_;
    std::vector<StorageHealth> staticStorage_; // as the static load read it
    std::vector<StorageHealth> storage_;       // as shown
    std::optional<VolumeCapacity> homeCapacity_;
    std::filesystem::path home_;
    std::vector<DisplayInfo> displays_;
    std::optional<NVMeSMART> smart_;
    std::optional<HardwareDetails> details_;
    bool loaded_ = false;
    std::vector<double> powerHistory_;
    std::optional<double> freqP_, freqE_;
    std::optional<ThermalLevel> thermal_;
};

} // namespace ovra
