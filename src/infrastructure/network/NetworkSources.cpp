/*
 * Binds the queries of the network service to the running Linux system. Counters, link facts and
 * Wi-Fi start from the given root, while the address list takes no root and so comes from the live
 * system even under another one.
 */
#include "infrastructure/network/NetworkSources.h"

#include "platform/kernel/KeptFile.h"
#include "platform/kernel/SysFiles.h"

#include <mutex>

namespace ovra {

namespace {
// /proc/net/dev kept open between readings; readings from any thread, one at a time.
struct KeptNetDev {
    explicit KeptNetDev(const std::filesystem::path& root) : file(sysfiles::under(root, "/proc/net/dev")) {}
    std::optional<InterfaceCounterMap> read() {
        std::lock_guard guard(lock);
        const auto text = file.read();
        return text ? parseNetDev(*text) : std::nullopt;
    }
    std::mutex lock;
    KeptFile file;
};
} // namespace

NetworkSources NetworkSources::system(const std::filesystem::path& root) {
    NetworkSources s;
    // std::function needs a copyable callable and a mutex cannot be copied, hence the shared
    // pointer; copies of the sources share one open file and its lock.
    s.counters = [netDev = std::make_shared<KeptNetDev>(root)] { return netDev->read(); };
    s.addresses = [] { return listInterfaceAddresses(); };
    s.linkInfo = [root](const std::string& name) { return readNetLinkInfo(root, name); };
    s.wifi = std::make_shared<LinuxWifiReader>(root);
    return s;
}

} // namespace ovra
