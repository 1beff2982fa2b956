// The hardware digest of HardwareProfileService: the same sections a system hardware report
// gives ("SPHardwareDataType" keys, "SPNVMeDataType", "SPDisplaysDataType", the first
// "SPMemoryDataType" element), built from DMI, /sys/class/nvme, DRM and the SMBIOS memory
// tables, and the readers that turn it into HardwareDetails.
#include "common/Text.h"
#include "design/locale/Localization.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "platform/kernel/DmiMemory.h"
#include "platform/kernel/DrmDevices.h"
#include "platform/kernel/NvmeDevices.h"
#include "platform/kernel/SysFiles.h"
#include "sensors/NvmeSmartLog.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace ovra {

using namespace sysfiles;
using json = nlohmann::json;

// Works without the lock or the caches; hardwareProfilerData stores the result. The model, NVMe
// and display keys are left out when nothing was found, so readers must test for a key before
// using it. The memory section is present whenever the module table could be read, even if its
// list is empty.
std::shared_ptr<const json> HardwareProfileService::buildDigest() const {
    auto digest = std::make_shared<json>(json::object());
    json& d = *digest;
    // Model (part) number: the SKU, or for vendors that put the part number in the product
    // name field, that field.
    auto dmi = [&](const char* name) {
        return sanitizeUtf8(readLine(sys(std::string("/sys/class/dmi/id/") + name)).value_or(""));
    };
    const std::string vendor = asciiLower(dmi("sys_vendor"));
    std::string modelNumber = vendor == "lenovo" ? dmi("product_name") : dmi("product_sku");
    // Placeholders are compared in lower case, but the number is stored with its own spelling.
    const std::string lowerModel = asciiLower(modelNumber);
    if (lowerModel.find("to be filled") != std::string::npos || lowerModel == "default string" || lowerModel == "not specified" ||
        lowerModel == "none")
        modelNumber.clear();
    if (!modelNumber.empty()) d["model_number"] = modelNumber;

    json controllers = json::array();
    for (const auto& c : NvmeDevices(root_).controllers()) {
        json item = json::object();
        item["_name"] = c.name;
        if (!c.model.empty()) item["device_model"] = c.model;
        if (!c.serial.empty()) item["device_serial"] = c.serial;
        if (!c.firmware.empty()) item["device_revision"] = c.firmware;
        // The key is written only when TRIM support is known, which keeps "unknown" distinct from
        // "No".
        if (c.trim) item["spnvme_trim_support"] = *c.trim ? "Yes" : "No";
        if (auto log = NvmeDevices::readSmartLog(sys("/dev/" + c.name))) {
            sensors::OvraNVMeSmart r;
            // Any non-zero warning value counts as "Failing". If the log cannot be read or parsed,
            // the key stays absent, so a missing status does not pass for a good one.
            if (sensors::parseNvmeSmartLog(*log, r)) item["smart_status"] = r.criticalWarning ? "Failing" : "Verified";
        }
        // The name appears on both levels because the drive's record sits in a list inside its
        // controller's. json::array makes that one-element list explicit, as braces around a
        // single JSON value can be taken for a plain copy.
        controllers.push_back({{"_name", c.name}, {"_items", json::array({item})}});
    }
    if (!controllers.empty()) d["SPNVMeDataType"] = controllers;

    json adapters = json::array();
    for (const auto& card : DrmDevices(root_).cards()) {
        json a = json::object();
        a["_name"] = card.card;
        a["sppci_driver"] = card.driver;
        if (card.vramTotal) a["spdisplays_vram_bytes"] = *card.vramTotal;
        adapters.push_back(a);
    }
    if (!adapters.empty()) d["SPDisplaysDataType"] = adapters;

    if (auto modules = DmiMemory(root_).modules()) {
        json items = json::array();
        // Empty slots keep their entry, since parseMemoryExtras takes the length of this list as
        // the number of slots.
        for (const auto& m : *modules)
            items.push_back({{"dimm_type", m.type},
                             {"dimm_speed", m.speed},
                             {"dimm_size", m.size},
                             {"dimm_status", m.size == "Empty" ? "empty" : "ok"},
                             {"dimm_manufacturer", m.manufacturer}});
        d["SPMemoryDataType"] = json{{"_items", items}};
    }
    return digest;
}

// The reference points into the cached digest and outlives the lock taken here. Building happens
// unlocked, so a slow device read does not hold up users of the other caches; if two threads build
// at once, the later digest is dropped.
const json& HardwareProfileService::hardwareProfilerData() {
    {
        std::lock_guard g(lock_);
        if (cachedProfilerJSON_) return *cachedProfilerJSON_;
    }
    auto digest = buildDigest();
    std::lock_guard g(lock_);
    if (!cachedProfilerJSON_) cachedProfilerJSON_ = std::move(digest); // the first store stays: readers hold references
    return *cachedProfilerJSON_;
}

// Returns the count of the first adapter whose "sppci_cores" text is a whole decimal number.
// Adapters with a missing, non-text or malformed value are skipped and do not end the search.
std::optional<std::int64_t> HardwareProfileService::gpuCoreCount(const json& digest) {
    if (!digest.is_object()) return std::nullopt;
    auto section = digest.find("SPDisplaysDataType");
    if (section == digest.end() || !section->is_array()) return std::nullopt;
    for (const auto& adapter : *section) {
        if (!adapter.is_object()) continue;
        auto cores = adapter.find("sppci_cores");
        if (cores == adapter.end() || !cores->is_string()) continue;
        std::string text = cores->get<std::string>();
        if (text.empty()) continue;
        std::string_view v = text;
        // std::from_chars accepts no plus sign, so one is removed: "+8" gives 8, while "+" and
        // "++8" are passed over.
        if (v.front() == '+') v.remove_prefix(1);
        if (v.empty() || v.front() == '+') continue;
        std::int64_t n = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // The parse must reach the end of the text, so "8 cores" is refused instead of being read
        // as 8.
        if (ec == std::errc() && p == v.data() + v.size()) return n;
    }
    return std::nullopt;
}

namespace {
// A missing key and a value that is not text both give an empty string, which spares the callers a
// type check.
std::string textOf(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Upper-cased without underscores; a memory type only when it names a DDR generation.
std::optional<std::string> memoryType(const std::string& raw) {
    // "ddr5_sdram" becomes "DDR5SDRAM" and is accepted, and "LPDDR5" passes because it contains
    // "DDR"; "DRAM" or "Unknown" gives nothing.
    std::string t;
    for (char c : raw)
        if (c != '_') t.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    if (t.find("DDR") == std::string::npos) return std::nullopt;
    return t;
}

std::string trimWhite(std::string_view s) { return std::string(trimAscii(s)); }

// One element of another type disqualifies the whole list. An empty array passes, so callers
// handle that case themselves.
bool isListOfObjects(const json& j) {
    if (!j.is_array()) return false;
    for (const auto& e : j)
        if (!e.is_object()) return false;
    return true;
}
} // namespace

// Looks for a type and speed in the modules first, then in the section's own fields. Both come
// from the same module, so an empty slot ahead of a filled one does no harm: its type fails the
// DDR test and the loop moves on.
std::pair<std::string, std::string> HardwareProfileService::parseMemorySpec(const json& m) {
    if (!m.is_object()) return {};
    auto items = m.find("_items");
    if (items != m.end() && isListOfObjects(*items) && !items->empty()) {
        for (const auto& module : *items)
            if (auto type = memoryType(textOf(module, "dimm_type"))) return {*type, trimWhite(textOf(module, "dimm_speed"))};
    }
    if (auto type = memoryType(textOf(m, "dimm_type"))) return {*type, textOf(m, "dimm_speed")};
    // As a last resort any text value that names a DDR type is taken. Nothing ties a speed to it,
    // so the speed stays empty.
    for (const auto& [key, value] : m.items())
        if (value.is_string())
            if (auto type = memoryType(value.get<std::string>())) return {*type, ""};
    return {};
}

// Returns a manufacturer fit for display, or empty text: " Samsung " gives "Samsung", while
// "Unknown" and a raw code such as "0x802C" give nothing.
std::string HardwareProfileService::cleanMfr(const std::string& text) {
    // White space only, not line breaks.
    std::size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    const std::string t = text.substr(a, b - a);
    const std::string l = asciiLower(t);
    if (t.empty() || l.find("empty") != std::string::npos || l.find("unknown") != std::string::npos ||
        l.find("noname") != std::string::npos || startsWith(l, "0x"))
        return {};
    return t;
}

// Returns the manufacturer and the slot text. Sizes "16 GB", "Empty", "16 GB", "Empty" count as 2
// used of 4. Without a module list no slots can be counted, so the second text is the onboard
// label or empty, depending on the flag.
std::pair<std::string, std::string> HardwareProfileService::parseMemoryExtras(const json& m, bool isAppleSilicon) {
    if (!m.is_object()) return {};
    const std::string onboard = isAppleSilicon ? oLoc("板载") : std::string();
    auto items = m.find("_items");
    if (items != m.end() && isListOfObjects(*items)) {
        if (items->empty()) return {"", onboard};
        std::int64_t used = 0;
        std::string manufacturer;
        for (const auto& module : *items) {
            const std::string status = asciiLower(textOf(module, "dimm_status"));
            const std::string size = asciiLower(textOf(module, "dimm_size"));
            // A module without any size text is treated as an empty slot as well.
            if (status.find("empty") != std::string::npos || size.find("empty") != std::string::npos || size == "0 gb" ||
                size.empty())
                continue;
            ++used;
            // The first manufacturer that survives cleanMfr is kept; while it is still empty, the
            // next filled slot is tried.
            if (manufacturer.empty()) manufacturer = cleanMfr(textOf(module, "dimm_manufacturer"));
        }
        return {manufacturer, oLocF("已用 %d / 共 %d", {used, static_cast<std::int64_t>(items->size())})};
    }
    return {cleanMfr(textOf(m, "dimm_manufacturer")), onboard};
}

HardwareDetails HardwareProfileService::profilerDetails() {
    const json& digest = hardwareProfilerData();
    HardwareDetails d;
    std::string model = digest.is_object() ? textOf(digest, "model_number") : std::string();
    d.modelNumber = std::string(trimAscii(model));
    // Falls back to end() when the digest is no object, so the test below leaves the memory fields
    // empty.
    auto memory = digest.is_object() ? digest.find("SPMemoryDataType") : digest.end();
    if (digest.is_object() && memory != digest.end() && memory->is_object()) {
        std::tie(d.memoryType, d.memorySpeed) = parseMemorySpec(*memory);
        // This may trigger the first full reading of the profile, for the sake of one flag. It is
        // possible here because hardwareProfilerData has already released the lock that
        // staticProfile takes.
        std::tie(d.memoryManufacturer, d.memorySlots) = parseMemoryExtras(*memory, staticProfile().isAppleSilicon);
    }
    return d;
}

} // namespace ovra
