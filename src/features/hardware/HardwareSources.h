#pragma once
// What the hardware page reads of the machine, behind one small interface so the page and its
// view model run over fakes in tests. The live sources read the static facts of the app's
// hardware service; the live readings are the live monitor's, which the page leases.
#include "common/Dates.h"
#include "domain/VolumeCapacity.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/DetailReading.h"
#include "infrastructure/monitoring/SystemSnapshot.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace ovra {

class LiveMonitor;
class OvraEnvironment;
class ProcFs;

// The facts read once per showing of the page.
struct HardwareStaticFacts {
    std::optional<HardwareProfile> profile;
    std::vector<StorageHealth> storage;
    std::optional<HardwareDetails> details;
    std::optional<NVMeSMART> smart;
};

// The readings that follow the live monitor while the page is shown. Absent stays absent.
struct HardwareReadings {
    DetailReading detail; // the monitor's last detail pass, as it published it
    std::optional<CpuFrequencyPair> frequencies;
    std::optional<ThermalLevel> thermal; // none when the machine gives nothing to judge by
    // The space of the volume holding `home`, as the monitor's last tick read it (the figure
    // the sidebar shows): the storage card shows it for that volume.
    std::optional<VolumeCapacity> homeCapacity;
    std::filesystem::path home;
};

class HardwareSources {
public:
    virtual ~HardwareSources() = default;
    // Blocking; called off the GUI thread (the static load may run a slow child process).
    virtual HardwareStaticFacts loadStatic(std::stop_token stop) = 0;
    // The readings of the monitor's last tick and detail pass; none without a monitor. GUI
    // thread; reads nothing itself, so it may be asked at every tick.
    virtual HardwareReadings readings(const LiveMonitor* monitor) = 0;
    // The screens of the running application. GUI thread only.
    virtual std::vector<DisplayInfo> displays() = 0;
    // When the machine booted; absent when the kernel does not say. Any thread.
    virtual std::optional<WallTime> bootDate() = 0;
};

class LiveHardwareSources final : public HardwareSources {
public:
    // `home`: the folder whose volume the monitor measures at every tick.
    explicit LiveHardwareSources(std::shared_ptr<HardwareProfileService> hw, std::filesystem::path root = "/",
                                 std::filesystem::path home = {});
    // Over the app's hardware service.
    static std::shared_ptr<LiveHardwareSources> of(const OvraEnvironment& env);
    ~LiveHardwareSources() override;

    HardwareStaticFacts loadStatic(std::stop_token stop) override;
    HardwareReadings readings(const LiveMonitor* monitor) override;
    std::vector<DisplayInfo> displays() override;
    std::optional<WallTime> bootDate() override;

private:
    std::shared_ptr<HardwareProfileService> hw_;
    std::unique_ptr<ProcFs> proc_;
    std::filesystem::path home_;
};

} // namespace ovra
