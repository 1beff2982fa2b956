/*
 * Turns maintenance tasks into text and back. One static table holds the raw name, title, detail
 * and symbol of each task, and the accessors read their column from it by the task's enum value.
 * The JSON serializer writes the raw name and reads it back through fromRawValue, throwing a json
 * exception for anything that names no task. The returned views point at string literals, so they
 * stay valid for the whole run.
 */
#include "shared/MaintenanceTask.h"

#include <nlohmann/json.hpp>

namespace ovra {
namespace {

struct TaskTexts {
    std::string_view raw, title, detail, symbol;
};

// The enum value is the row index: rebuildSearchIndex is 2 and reads the third row. Rows must
// therefore keep the enum's order, and a new task needs its row at the same position.
const TaskTexts& texts(MaintenanceTask::Value v) {
    static const TaskTexts table[] = {
        {"freeMemory", "释放非活跃内存", "drop_caches — 回收页缓存，缓解内存压力。", "memorychip"},
        {"flushDNS", "刷新 DNS 缓存", "清空 DNS 解析缓存，解决某些网络访问异常。", "network"},
        {"rebuildSearchIndex", "重建文件搜索索引", "updatedb — 重建文件搜索索引（此系统无全局索引时不可用）。",
         "magnifyingglass"},
        {"deleteLocalSnapshots", "删除本地 Snapper 快照", "snapper — 删除全部本地快照腾出空间；删除后将无法回滚到这些时间点。",
         "clock.arrow.circlepath"},
    };
    return table[static_cast<int>(v)];
}

} // namespace

const std::array<MaintenanceTask, 4>& MaintenanceTask::allCases() {
    // fromRawValue searches this list, so a task left out here could be written to JSON but not
    // read back.
    static const std::array<MaintenanceTask, 4> all{freeMemory, flushDNS, rebuildSearchIndex, deleteLocalSnapshots};
    return all;
}

std::optional<MaintenanceTask> MaintenanceTask::fromRawValue(std::string_view raw) {
    for (MaintenanceTask task : allCases())
        if (task.rawValue() == raw) return task;
    // The name the search index's task had before: a daemon or an app of an earlier version
    // still sends it.
    if (raw == "rebuildSpotlight") return rebuildSearchIndex;
    return std::nullopt;
}

std::string_view MaintenanceTask::rawValue() const { return texts(value_).raw; }
std::string_view MaintenanceTask::title() const { return texts(value_).title; }
std::string_view MaintenanceTask::detail() const { return texts(value_).detail; }
std::string_view MaintenanceTask::systemImage() const { return texts(value_).symbol; }

std::optional<std::string_view> MaintenanceTask::confirmationMessage() const {
    // Must pick the same task as needsConfirmation in the header.
    if (value_ != deleteLocalSnapshots) return std::nullopt;
    return "将删除本机全部 Snapper 快照。删除后无法再回滚到这些时间点；外置备份盘上的备份不受影响。"
           "若你依赖本地快照做误删恢复，请谨慎。";
}

} // namespace ovra

ovra::MaintenanceTask nlohmann::adl_serializer<ovra::MaintenanceTask>::from_json(const nlohmann::json& j) {
    if (!j.is_string()) throw nlohmann::json::type_error::create(302, "MaintenanceTask must be a string", &j);
    auto found = ovra::MaintenanceTask::fromRawValue(j.get_ref<const std::string&>());
    if (!found) throw nlohmann::json::other_error::create(501, "unknown MaintenanceTask", &j);
    return *found;
}

void nlohmann::adl_serializer<ovra::MaintenanceTask>::to_json(nlohmann::json& j, ovra::MaintenanceTask task) {
    j = std::string(task.rawValue());
}
