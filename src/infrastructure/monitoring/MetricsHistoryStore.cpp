#include "infrastructure/monitoring/MetricsHistoryStore.h"

#include "common/AtomicFile.h"
#include "common/DamagedFile.h"
#include "common/Format.h"
#include "common/OvraLog.h"
#include "design/locale/Localization.h"
#include "platform/settings/AppPaths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

namespace ovra {

namespace {
// Points dated further ahead than this come from a wrong clock; they would block every
// later point, so they are dropped.
constexpr double kFutureTolerance = 60.0;

std::int64_t minuteOf(double seconds) { return static_cast<std::int64_t>(seconds / 60.0); }

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

std::optional<MetricsHistoryPoint> decodePoint(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    MetricsHistoryPoint p;
    const std::pair<const char*, double*> keys[] = {{"t", &p.t},     {"cpu", &p.cpu},         {"mem", &p.mem},
                                                    {"gpu", &p.gpu}, {"netDown", &p.netDown}, {"netUp", &p.netUp}};
    for (auto [key, field] : keys) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_number()) return std::nullopt;
        *field = it->get<double>();
        if (!std::isfinite(*field)) return std::nullopt;
    }
    // Unix seconds that a minute number can be taken from without overflow.
    if (std::fabs(p.t) > 9.0e9) return std::nullopt;
    return p;
}
} // namespace

std::string_view MetricsHistoryStore::rawValue(Range r) {
    switch (r) {
    case Range::minute: return "minute";
    case Range::hour: return "hour";
    case Range::day: return "day";
    case Range::week: return "week";
    }
    return "minute";
}

std::int64_t MetricsHistoryStore::seconds(Range r) {
    switch (r) {
    case Range::minute: return 60;
    case Range::hour: return 3600;
    case Range::day: return 86400;
    case Range::week: return 604800;
    }
    return 60;
}

std::string MetricsHistoryStore::title(Range r) {
    switch (r) {
    case Range::minute: return oLoc("1 分钟");
    case Range::hour: return oLoc("1 小时");
    case Range::day: return oLoc("24 小时");
    case Range::week: return oLoc("7 天");
    }
    return {};
}

double MetricsHistoryStore::wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

MetricsHistoryStore::MetricsHistoryStore(std::filesystem::path file, std::function<double()> now)
    : file_(std::move(file)), io_(std::make_unique<SerialQueue>("metrics-history")) {
    if (file_.empty()) {
        std::filesystem::path dir = AppPaths::fromEnvironment().dataDir;
        if (dir.empty()) dir = std::filesystem::temp_directory_path() / "Ovra";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        file_ = dir / std::string(fileName);
    }
    io_->submit([this, now = now ? now() : wallNow()] { load(now); });
}

bool MetricsHistoryStore::isLoaded() const {
    std::lock_guard g(lock_);
    return loaded_;
}

std::unique_lock<std::mutex> MetricsHistoryStore::lockLoaded() const {
    std::unique_lock g(lock_);
    loadedChanged_.wait(g, [this] { return loaded_; });
    return g;
}

bool MetricsHistoryStore::setAside(const std::filesystem::path& file, const char* why) {
    // Keep the file for inspection instead of overwriting it with the next write.
    const auto aside = setAsideDamaged(file);
    const bool gone = aside.has_value() || errno == ENOENT;
    if (!aside)
        OvraLog::history().error("指标历史文件无法移开（%{public}s）: %{public}s", {std::string(why), file.string()});
    else
        OvraLog::history().error("指标历史文件已移至别处（%{public}s）: %{public}s", {std::string(why), aside->string()});
    return gone;
}

MetricsHistoryStore::~MetricsHistoryStore() { io_.reset(); }

namespace {

// What the history file holds, judged as the store reads it.
struct Examined {
    std::vector<MetricsHistoryPoint> points;
    std::size_t unreadable = 0, ahead = 0;
    const char* damage = nullptr; // why the file is to be kept aside before it is written over
};

Examined examine(const std::filesystem::path& path, double now) {
    Examined out;
    const StoreFile file = readStoreFile(path, MetricsHistoryStore::bounds.fileBytes);
    if (file.state == StoreFile::State::missing) return out;
    if (file.state == StoreFile::State::tooLarge) {
        out.damage = "too large, not read";
        return out;
    }
    const auto elements =
        file.state == StoreFile::State::read ? splitStoreRecords(file.text, MetricsHistoryStore::bounds) : std::nullopt;
    if (!elements) {
        out.damage = "damaged";
        return out;
    }
    out.points.reserve(elements->size());
    std::size_t refused = 0;
    for (const StoreRecord& element : *elements) {
        if (element.refusal != StoreRecord::Refusal::none) {
            ++refused;
            continue;
        }
        const auto item = nlohmann::json::parse(element.text, nullptr, false);
        auto p = decodePoint(item);
        if (!p) {
            ++out.unreadable;
            continue;
        }
        if (p->t > now + kFutureTolerance) {
            ++out.ahead;
            continue;
        }
        out.points.push_back(*p);
    }
    // A point beyond the bounds or one that could not be read was not written here: the next
    // write would lose it, so the file keeps it, set aside.
    if (refused)
        out.damage = "holds records beyond the bounds";
    else if (out.unreadable)
        out.damage = "holds records that cannot be read";
    return out;
}

} // namespace

void MetricsHistoryStore::load(double now) {
    std::vector<MetricsHistoryPoint> loaded;
    // Whatever happens, the store counts as read and the callers waiting go on.
    struct Publish {
        MetricsHistoryStore& store;
        std::vector<MetricsHistoryPoint>& loaded;
        ~Publish() {
            // Recording appends in time order and drops from the end: the file's order is not trusted.
            std::stable_sort(loaded.begin(), loaded.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
            std::lock_guard g(store.lock_);
            store.points_ = std::move(loaded);
            store.lastMinute_ = store.points_.empty() ? -1 : minuteOf(store.points_.back().t);
            store.loaded_ = true;
            store.loadedChanged_.notify_all();
        }
    } publish{*this, loaded};

    Examined found = examine(file_, now);
    loaded = std::move(found.points);
    if (found.unreadable || found.ahead)
        OvraLog::history().error("指标历史跳过 %d 条无效记录", {static_cast<std::int64_t>(found.unreadable + found.ahead)});
    if (found.damage) setAside(file_, found.damage);
}

void MetricsHistoryStore::record(const MetricsHistoryPoint& point, double now) {
    if (!(point.t <= now + kFutureTolerance)) return;
    const std::int64_t minute = minuteOf(now);
    auto g = lockLoaded();
    // Points dated after now were stored while the clock ran fast: once it is set back they
    // would block every new point until it catches up, so they go.
    bool dropped = false;
    while (!points_.empty() && !(points_.back().t <= now)) {
        points_.pop_back();
        dropped = true;
    }
    if (dropped) {
        lastMinute_ = points_.empty() ? -1 : minuteOf(points_.back().t);
        dirty_ = true;
    }
    if (!points_.empty() && points_.back().t > point.t) return;
    if (!points_.empty() && lastMinute_ == minute) {
        points_.back() = point;
    } else {
        points_.push_back(point);
        lastMinute_ = minute;
        if (points_.size() > static_cast<std::size_t>(maxPoints))
            points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(points_.size() - maxPoints));
    }
    dirty_ = true;
}

std::vector<MetricsHistoryPoint> MetricsHistoryStore::points(Range range, double now) const {
    const double cutoff = now - static_cast<double>(seconds(range));
    std::vector<MetricsHistoryPoint> out;
    {
        auto g = lockLoaded();
        for (const auto& p : points_)
            if (p.t >= cutoff && p.t <= now) out.push_back(p); // NaN compares false and stays out
    }
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.t < b.t; });
    return out;
}

void MetricsHistoryStore::flush() {
    std::vector<MetricsHistoryPoint> copy;
    {
        auto g = lockLoaded();
        if (!dirty_) return;
        copy = points_;
        dirty_ = false;
    }
    io_->submit([file = file_, copy = std::move(copy)] {
        // Another program may have left something else at the path since it was read: damage
        // is kept aside before the write, and nothing is written over damage that cannot be moved.
        if (const Examined found = examine(file, wallNow()); found.damage && !setAside(file, found.damage)) return;
        nlohmann::json doc = nlohmann::json::array();
        for (const auto& p : copy)
            doc.push_back({{"t", finiteOrZero(p.t)},
                           {"cpu", finiteOrZero(p.cpu)},
                           {"mem", finiteOrZero(p.mem)},
                           {"gpu", finiteOrZero(p.gpu)},
                           {"netDown", finiteOrZero(p.netDown)},
                           {"netUp", finiteOrZero(p.netUp)}});
        if (auto written = writeFileAtomically(file, doc.dump()); !written)
            OvraLog::history().error("指标历史写入失败: %{public}s", {written.error().localizedDescription});
    });
}

void MetricsHistoryStore::waitForWrites() { io_->drain(); }

std::size_t MetricsHistoryStore::count() const {
    auto g = lockLoaded();
    return points_.size();
}

} // namespace ovra
