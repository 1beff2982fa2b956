#include "shared/HelperProtocol.h"

#include "common/Text.h"

#include <nlohmann/json.hpp>

namespace ovra {
namespace {

using nlohmann::json;

std::string_view selectorOf(HelperRequest::Operation op) {
    switch (op) {
    case HelperRequest::Operation::runMaintenance: return HelperProtocol::runMaintenanceSelector;
    case HelperRequest::Operation::removeProtected: return HelperProtocol::removeProtectedSelector;
    case HelperRequest::Operation::version: return HelperProtocol::versionSelector;
    }
    return {};
}

DomainError notUtf8() { return DomainError{"helper message text is not UTF-8"}; }

} // namespace

Expected<std::string> HelperProtocol::encodeRequest(const HelperRequest& request) {
    json j{{"selector", std::string(selectorOf(request.operation))}};
    switch (request.operation) {
    case HelperRequest::Operation::runMaintenance:
        if (!isValidUtf8(request.task)) return notUtf8();
        j["task"] = request.task;
        break;
    case HelperRequest::Operation::removeProtected:
        for (const auto& p : request.paths)
            if (!isValidUtf8(p)) return notUtf8();
        j["paths"] = request.paths;
        break;
    case HelperRequest::Operation::version: break;
    }
    return j.dump();
}

std::variant<HelperRequest, std::string> HelperProtocol::decodeRequest(std::string_view body) {
    json j = json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::string("malformed request: not a JSON object");
    auto sel = j.find("selector");
    if (sel == j.end() || !sel->is_string()) return std::string("malformed request: no selector");
    const auto& name = sel->get_ref<const std::string&>();
    if (name == versionSelector) return HelperRequest::versionQuery();
    if (name == runMaintenanceSelector) {
        auto task = j.find("task");
        if (task == j.end() || !task->is_string()) return std::string("malformed request: task must be a string");
        return HelperRequest::runMaintenance(task->get<std::string>());
    }
    if (name == removeProtectedSelector) {
        auto paths = j.find("paths");
        if (paths == j.end() || !paths->is_array()) return std::string("malformed request: paths must be a list");
        std::vector<std::string> list;
        list.reserve(paths->size());
        for (const auto& p : *paths) {
            if (!p.is_string()) return std::string("malformed request: every path must be a string");
            list.push_back(p.get<std::string>());
        }
        return HelperRequest::removeProtected(std::move(list));
    }
    return std::string("unknown operation");
}

std::string HelperProtocol::encodeReply(const HelperReply& reply) {
    json j;
    if (auto* r = std::get_if<RemoveProtectedReply>(&reply)) {
        j = {{"freed", r->freed}, {"failed", r->failed}};
    } else if (auto* m = std::get_if<MaintenanceReply>(&reply)) {
        j = {{"ok", m->ok}, {"message", m->message ? json(*m->message) : json(nullptr)}};
    } else if (auto* v = std::get_if<VersionReply>(&reply)) {
        j = {{"version", v->version}};
    } else {
        j = {{"error", std::get<HelperErrorReply>(reply).error}};
    }
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<HelperReply> HelperProtocol::decodeReply(std::string_view body, HelperRequest::Operation operation) {
    json j = json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    if (auto e = j.find("error"); e != j.end() && e->is_string()) return HelperErrorReply{e->get<std::string>()};
    switch (operation) {
    case HelperRequest::Operation::removeProtected: {
        auto freed = j.find("freed");
        auto failed = j.find("failed");
        if (freed == j.end() || !freed->is_number_integer() || failed == j.end() || !failed->is_array()) return std::nullopt;
        RemoveProtectedReply r;
        r.freed = freed->get<std::int64_t>();
        for (const auto& p : *failed) {
            if (!p.is_string()) return std::nullopt;
            r.failed.push_back(p.get<std::string>());
        }
        return r;
    }
    case HelperRequest::Operation::runMaintenance: {
        auto ok = j.find("ok");
        auto message = j.find("message");
        if (ok == j.end() || !ok->is_boolean()) return std::nullopt;
        MaintenanceReply m{ok->get<bool>(), std::nullopt};
        if (message != j.end() && message->is_string())
            m.message = message->get<std::string>();
        else if (message != j.end() && !message->is_null())
            return std::nullopt;
        return m;
    }
    case HelperRequest::Operation::version: {
        auto v = j.find("version");
        if (v == j.end() || !v->is_string()) return std::nullopt;
        return VersionReply{v->get<std::string>()};
    }
    }
    return std::nullopt;
}

} // namespace ovra
