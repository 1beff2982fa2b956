/*
 * Converts requests and replies between their C++ types and JSON text. encodeRequest pairs with
 * decodeRequest through the selector strings, and encodeReply with decodeReply. Requests are
 * decoded by a streaming reader that checks bounds while values arrive; the selector then decides
 * which of the collected fields is required. Replies do not name their operation, so decodeReply
 * has to be told which one was asked for.
 */
#include "shared/HelperProtocol.h"

#include "common/Text.h"

#include <nlohmann/json.hpp>

namespace ovra {
namespace {

using nlohmann::json;

// A value outside the enum yields an empty selector, which decodeRequest answers with "unknown
// operation".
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
        // dump() throws on invalid UTF-8 in its default mode, so the text is checked first and
        // reported as an ordinary error.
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

namespace {

// Takes a request body event by event: the top object may hold "selector", "task" and
// "paths" (a list of strings) and other keys with plain values; anything nested deeper, a
// repeated key, or a text or list over its bound stops the parse at once.
class RequestReader final : public nlohmann::json_sax<json> {
public:
    std::optional<std::string> selector, task;
    // Without a value until the list starts, so an empty list, which is accepted, differs from a
    // missing one.
    std::optional<std::vector<std::string>> paths;
    std::string error;

    bool null() override { return plain("null"); }
    bool boolean(bool) override { return plain("bool"); }
    bool number_integer(number_integer_t) override { return plain("number"); }
    bool number_unsigned(number_unsigned_t) override { return plain("number"); }
    bool number_float(number_float_t, const string_t&) override { return plain("number"); }
    bool binary(binary_t&) override { return plain("binary"); }

    bool string(string_t& value) override {
        // Depth 2 is reached only through start_array, which has already created `paths`, so the
        // dereference is valid.
        if (depth_ == 2) {
            // Checked before adding: with 64 paths stored, the 65th string stops the parse.
            if (paths->size() >= HelperProtocol::maxRequestPaths) return fail("malformed request: too many paths");
            if (value.size() > HelperProtocol::maxPathBytes) return fail("malformed request: path too long");
            paths->push_back(std::move(value));
            return true;
        }
        if (depth_ != 1) return fail("malformed request: not a JSON object");
        switch (key_) {
        case Key::selector:
        case Key::task:
            if (value.size() > HelperProtocol::maxNameBytes) return fail("malformed request: name too long");
            (key_ == Key::selector ? selector : task) = std::move(value);
            return true;
        case Key::paths: return fail("malformed request: paths must be a list");
        // The value of an unknown key is accepted and dropped.
        case Key::other: return true;
        }
        return true;
    }

    bool start_object(std::size_t) override {
        // Refuses an object inside the top object as well as one inside the paths list.
        if (depth_ != 0) return fail("malformed request: nested value");
        depth_ = 1;
        return true;
    }
    bool end_object() override {
        depth_ = 0;
        return true;
    }
    bool key(string_t& name) override {
        key_ = name == "selector" ? Key::selector : name == "task" ? Key::task : name == "paths" ? Key::paths : Key::other;
        // Unknown keys leave before the repeat check, so they may occur more than once.
        if (key_ == Key::other) return true;
        // One bit per known key: selector 1, task 2, paths 4. After selector and paths seen_ is 5,
        // and a second paths is caught by 5 & 4.
        const unsigned bit = 1u << static_cast<unsigned>(key_);
        if (seen_ & bit) return fail("malformed request: repeated key");
        seen_ |= bit;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0) return fail("malformed request: not a JSON object");
        // A list inside the paths list arrives at depth 2 and is refused here too.
        if (depth_ != 1 || key_ != Key::paths) return fail("malformed request: nested value");
        depth_ = 2;
        paths.emplace();
        return true;
    }
    bool end_array() override {
        // The paths list is the only array ever entered, so its end leads back to the top object.
        depth_ = 1;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return fail("malformed request: not a JSON object");
    }

private:
    enum class Key { selector, task, paths, other };

    bool fail(const char* why) {
        // Keeps the first reason; the false returned here makes the handler stop the parser.
        if (error.empty()) error = why;
        return false;
    }
    // A value that is not a text.
    bool plain(const char*) {
        if (depth_ == 2) return fail("malformed request: every path must be a string");
        if (depth_ != 1) return fail("malformed request: not a JSON object");
        switch (key_) {
        // A selector of the wrong type gets the same text as a missing one in decodeRequest.
        case Key::selector: return fail("malformed request: no selector");
        case Key::task: return fail("malformed request: task must be a string");
        case Key::paths: return fail("malformed request: paths must be a list");
        case Key::other: return true;
        }
        return true;
    }

    // 0 outside the top object, 1 inside it, 2 inside the paths list.
    int depth_ = 0;
    // The key whose value comes next; it decides how a value at depth 1 is treated.
    Key key_ = Key::other;
    unsigned seen_ = 0;
};

} // namespace

std::variant<HelperRequest, std::string> HelperProtocol::decodeRequest(std::string_view body) {
    if (body.size() > maxRequestBytes) return std::string("malformed request: too large");
    RequestReader reader;
    const bool parsed = json::sax_parse(body.begin(), body.end(), &reader);
    // sax_parse returns false both for bad syntax and for a value the reader refused; reader.error
    // holds the specific reason.
    if (!parsed) return reader.error.empty() ? std::string("malformed request: not a JSON object") : reader.error;
    if (!reader.selector) return std::string("malformed request: no selector");
    const std::string& name = *reader.selector;
    // Fields the operation does not use are ignored: a version request with a task or paths is
    // still accepted.
    if (name == versionSelector) return HelperRequest::versionQuery();
    if (name == runMaintenanceSelector) {
        if (!reader.task) return std::string("malformed request: task must be a string");
        // Moving out of the reader is fine because it is a local that is not read again.
        return HelperRequest::runMaintenance(std::move(*reader.task));
    }
    if (name == removeProtectedSelector) {
        if (!reader.paths) return std::string("malformed request: paths must be a list");
        return HelperRequest::removeProtected(std::move(*reader.paths));
    }
    return std::string("unknown operation");
}

std::string HelperProtocol::encodeReply(const HelperReply& reply) {
    json j;
    if (auto* r = std::get_if<RemoveProtectedReply>(&reply)) {
        j = {{"freed", r->freed}, {"failed", r->failed}};
    } else if (auto* m = std::get_if<MaintenanceReply>(&reply)) {
        // A missing message is written as an explicit null; decodeReply reads null and an absent
        // key alike.
        j = {{"ok", m->ok}, {"message", m->message ? json(*m->message) : json(nullptr)}};
    } else if (auto* v = std::get_if<VersionReply>(&reply)) {
        j = {{"version", v->version}};
    } else {
        // The last alternative of the variant, so this get matches once the three tests above have
        // failed.
        j = {{"error", std::get<HelperErrorReply>(reply).error}};
    }
    // Bytes that are not UTF-8, for example in a failed path, become U+FFFD instead of making dump
    // throw.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<HelperReply> HelperProtocol::decodeReply(std::string_view body, HelperRequest::Operation operation) {
    // With exceptions turned off, bad syntax gives a discarded value, tested on the next line.
    json j = json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    // Tested before the operation's own fields, so an error text wins for every operation. An
    // "error" that is not a string is passed over.
    if (auto e = j.find("error"); e != j.end() && e->is_string()) return HelperErrorReply{e->get<std::string>()};
    switch (operation) {
    case HelperRequest::Operation::removeProtected: {
        auto freed = j.find("freed");
        auto failed = j.find("failed");
        if (freed == j.end() || !freed->is_number_integer() || failed == j.end() || !failed->is_array()) return std::nullopt;
        RemoveProtectedReply r;
        r.freed = freed->get<std::int64_t>();
        for (const auto& p : *failed) {
            // One entry that is not a string rejects the whole reply, not just that entry.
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
        // A string is kept, null or no key leaves the message empty, and any other type rejects
        // the reply.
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
