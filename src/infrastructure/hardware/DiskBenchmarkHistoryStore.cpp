/*
 * Keeps benchmark results in one JSON file that is read again on each call; nothing is cached in
 * memory. The public calls take the mutex and then work on the file: reading goes through load(),
 * which also reports how intact the file was, and append() uses that report to decide whether the
 * old file must be set aside before the rewrite. Reading alone never changes the file.
 */
#include "infrastructure/hardware/DiskBenchmarkHistoryStore.h"

#include "common/AtomicFile.h"
#include "common/DamagedFile.h"
#include "common/Format.h"
#include "common/OvraLog.h"
#include "common/StoredDate.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <system_error>

namespace ovra {

namespace {

using nlohmann::json;

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// Strict about shape, id and date: a missing key, a wrong type, an unparsable id or a refused date
// rejects the whole record. Unknown extra keys are ignored.
std::optional<DiskBenchmarkResult> decodeResult(const json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto id = j.find("id");
    const auto date = j.find("date");
    const auto read = j.find("readMBps");
    const auto write = j.find("writeMBps");
    const auto device = j.find("device");
    if (id == j.end() || !id->is_string() || date == j.end() || !date->is_number() || read == j.end() || !read->is_number() ||
        write == j.end() || !write->is_number() || device == j.end() || !device->is_string())
        return std::nullopt;
    const auto uuid = Uuid::parse(id->get<std::string>());
    if (!uuid) return std::nullopt;
    const auto when = storedReferenceDate(date->get<double>());
    if (!when) return std::nullopt;
    DiskBenchmarkResult r;
    r.id = *uuid;
    r.date = *when;
    r.readMBps = finiteOrZero(read->get<double>());
    r.writeMBps = finiteOrZero(write->get<double>());
    r.device = device->get<std::string>();
    return r;
}

json encodeResult(const DiskBenchmarkResult& r) {
    // JSON has no NaN or infinity; the library would write them as null, which decodeResult
    // refuses as not a number, so they are stored as 0 instead.
    return json{{"id", r.id.text()},
                {"date", finiteOrZero(toReferenceSeconds(r.date))},
                {"readMBps", finiteOrZero(r.readMBps)},
                {"writeMBps", finiteOrZero(r.writeMBps)},
                {"device", r.device}};
}

} // namespace

DiskBenchmarkHistoryStore::DiskBenchmarkHistoryStore(std::filesystem::path file) : file_(std::move(file)) {}

// The caller must hold mutex_. It is not recursive, which is why append() calls this and not
// history(). The list keeps the file's order and is not cut to kCapacity here.
std::vector<DiskBenchmarkResult> DiskBenchmarkHistoryStore::load(FileState& state) const {
    const StoreFile file = readStoreFile(file_, bounds.fileBytes);
    if (file.state == StoreFile::State::missing) {
        state = FileState::missing;
        return {};
    }
    if (file.state == StoreFile::State::tooLarge)
        OvraLog::history().error("%{public}s is larger than %{public}s bytes; not read",
                                 {file_.string(), formatInt(static_cast<std::int64_t>(bounds.fileBytes))});
    const auto elements = file.state == StoreFile::State::read ? splitStoreRecords(file.text, bounds) : std::nullopt;
    if (!elements) {
        state = FileState::corrupt;
        return {};
    }
    state = FileState::readable;
    std::vector<DiskBenchmarkResult> out;
    std::size_t index = 0;
    for (const StoreRecord& element : *elements) {
        std::optional<DiskBenchmarkResult> r;
        // With exceptions turned off, a failed parse gives a discarded value; that is not an
        // object, so decodeResult turns it into a skipped record.
        if (element.refusal == StoreRecord::Refusal::none) r = decodeResult(json::parse(element.text, nullptr, false));
        if (r) {
            out.push_back(std::move(*r));
        } else {
            // The next save sets the file aside first, so this record is never lost.
            state = FileState::damagedRecords;
            OvraLog::history().error("Skipping unreadable benchmark record %{public}s in %{public}s",
                                     {formatInt(static_cast<std::int64_t>(index)), file_.string()});
        }
        ++index;
    }
    return out;
}

std::vector<DiskBenchmarkResult> DiskBenchmarkHistoryStore::history() const {
    std::lock_guard lock(mutex_);
    FileState state;
    return load(state);
}

void DiskBenchmarkHistoryStore::append(const DiskBenchmarkResult& result) {
    std::lock_guard lock(mutex_);
    FileState state;
    auto list = load(state);
    // After a corrupt file the list is empty and the new file starts with this result alone; after
    // damaged records the ones that decoded are carried over.
    if (state == FileState::corrupt || state == FileState::damagedRecords) {
        const auto aside = setAsideDamaged(file_);
        if (!aside) {
            OvraLog::history().error("Cannot keep the unreadable %{public}s aside; not overwriting it", {file_.string()});
            return;
        }
        OvraLog::history().error("Unreadable %{public}s kept as %{public}s", {file_.string(), aside->string()});
    }
    list.insert(list.begin(), result);
    // With 24 stored results the insert makes 25, and the resize drops the last, which is the
    // oldest.
    if (list.size() > kCapacity) list.resize(kCapacity);
    json doc = json::array();
    for (const auto& r : list) doc.push_back(encodeResult(r));
    // The replace handler swaps invalid UTF-8 in a device label for a replacement character; the
    // default handler would throw.
    if (auto written = writeFileAtomically(file_, doc.dump(-1, ' ', false, json::error_handler_t::replace), 0600); !written)
        OvraLog::history().error("Cannot write %{public}s: %{public}s", {file_.string(), written.error().localizedDescription});
}

void DiskBenchmarkHistoryStore::clear() {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    // A file that does not exist is no error, and other errors are dropped with ec.
    std::filesystem::remove(file_, ec);
}

} // namespace ovra
