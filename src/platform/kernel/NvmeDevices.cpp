/*
 * Lists NVMe controllers from sysfs and fetches a 512-byte health log by sending an admin command
 * to a device node. The member readSmartLog walks controllers() in order and passes each node to
 * the static overload until one returns a log; a node that cannot be opened or refuses the command
 * just moves the search on.
 */
#include "platform/kernel/NvmeDevices.h"

#include "common/OwnedFd.h"
#include "common/Text.h"
#include "platform/kernel/SysFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ovra {

using namespace sysfiles;

NvmeDevices::NvmeDevices(std::filesystem::path root) : root_(std::move(root)) {}

std::vector<NvmeController> NvmeDevices::controllers() const {
    std::vector<NvmeController> out;
    const auto base = under(root_, "/sys/class/nvme");
    for (const auto& name : listNames(base)) {
        if (!startsWith(name, "nvme")) continue;
        const auto d = base / name;
        NvmeController c;
        c.name = name;
        c.model = sanitizeUtf8(readLine(d / "model").value_or(""));
        c.serial = sanitizeUtf8(readLine(d / "serial").value_or(""));
        c.firmware = sanitizeUtf8(readLine(d / "firmware_rev").value_or(""));
        for (const auto& entry : listNames(d)) {
            if (!startsWith(entry, name + "n")) continue;
            c.namespaces.push_back(entry);
            // trim stays absent while no namespace has a readable limit, is false when the limits
            // read are all 0, and turns true once one is above 0.
            if (auto discard = readUInt(under(root_, "/sys/block/" + entry + "/queue/discard_max_bytes")))
                c.trim = c.trim.value_or(false) || *discard > 0;
        }
        out.push_back(std::move(c));
    }
    return out;
}

std::optional<std::array<std::uint8_t, 512>> NvmeDevices::readSmartLog(const std::filesystem::path& device) {
    const OwnedFd fd(::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return std::nullopt;
    std::array<std::uint8_t, 512> log{};
    nvme_admin_cmd cmd{};
    cmd.opcode = 0x02;     // Get Log Page
    cmd.nsid = 0xFFFFFFFF; // the controller as a whole
    cmd.addr = reinterpret_cast<std::uint64_t>(log.data());
    cmd.data_len = static_cast<std::uint32_t>(log.size());
    // The dword count goes in the upper half, less one: 512 / 4 - 1 = 127, so cdw10 becomes
    // 0x007F0002.
    cmd.cdw10 = ((static_cast<std::uint32_t>(log.size() / 4) - 1) << 16) | 0x02; // dwords - 1, log 02h
    cmd.timeout_ms = 2000;
    int rc;
    // Only an interrupted call is repeated; other failures end the attempt.
    do rc = ::ioctl(fd.get(), NVME_IOCTL_ADMIN_CMD, &cmd);
    while (rc < 0 && errno == EINTR);
    if (rc != 0) return std::nullopt; // negative: refused; positive: the drive's error status
    return log;
}

std::optional<std::array<std::uint8_t, 512>> NvmeDevices::readSmartLog() const {
    for (const auto& c : controllers())
        if (auto log = readSmartLog(under(root_, "/dev/" + c.name))) return log;
    return std::nullopt;
}

} // namespace ovra
