/*
 * Turns each request to the daemon into one framed exchange: call() encodes, connects, writes,
 * reads and decodes, and sorts what happened into an Outcome. The removal, maintenance and version
 * methods translate that Outcome into their own result, while the registration methods pass
 * straight to registration_. ensureHealthy() joins the two sides: it asks the running daemon for
 * its version and registers the helper anew when the answer does not match.
 */
#include "infrastructure/system/HelperProxy.h"

#include "common/OvraLog.h"
#include "common/Text.h"
#include "design/locale/Localization.h"
#include "platform/privileged/HelperSocketConnection.h"
#include "shared/HelperFrame.h"

#include <algorithm>

namespace ovra {

HelperProxy::HelperProxy(std::shared_ptr<HelperRegistration> registration, Connector connector, Timeouts timeouts)
    : registration_(std::move(registration)), connector_(std::move(connector)), timeouts_(timeouts) {}

std::shared_ptr<HelperProxy> HelperProxy::makeSystem(const std::filesystem::path& appExecutable) {
    auto registration = std::make_shared<SystemdHelperRegistration>(std::string(OvraHelperSocketUnit),
                                                                    SystemdHelperRegistration::locationsBesideApp(appExecutable));
    Connector connector = [] { return HelperSocketConnection::open(std::string(OvraHelperSocketPath), 0); };
    return std::make_shared<HelperProxy>(std::move(registration), std::move(connector), Timeouts{});
}

HelperProxy::Status HelperProxy::statusFor(HelperUnitState state) {
    switch (state) {
    case HelperUnitState::notFound: return Status::notInstalled;
    case HelperUnitState::enabled: return Status::installed;
    case HelperUnitState::disabled:
    case HelperUnitState::linked: return Status::requiresApproval;
    case HelperUnitState::other:
    case HelperUnitState::noBus: return Status::unavailable;
    }
    // Reached only by a value outside the enumerators; the cases above have no default, so a
    // compiler can warn when a new state is added.
    return Status::unavailable;
}

HelperProxy::Status HelperProxy::status() const { return statusFor(registration_->unitState()); }
Expected<void> HelperProxy::install() { return registration_->install(); }
std::optional<std::string> HelperProxy::installBlocker() const { return registration_->installBlocker(); }
Expected<void> HelperProxy::uninstall() { return registration_->uninstall(); }
void HelperProxy::openLoginItemsSettings() { registration_->openApprovalSettings(); }

HelperProxy::Outcome HelperProxy::call(const HelperRequest& request, std::chrono::milliseconds timeout) const {
    // One deadline covers the exchange, and time spent connecting and writing is taken from the
    // read: of a 5 s limit with 2 s used, 3 s remain for the reply.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Starts as connectionError, so the exits below that set just the error text report a broken
    // connection.
    Outcome out;
    const auto encoded = HelperProtocol::encodeRequest(request);
    if (!encoded) {
        // Callers send only what JSON carries; anything else never reaches the daemon.
        OvraLog::helper().error("助手请求无法编码：%{public}s", {encoded.error().localizedDescription});
        out.kind = Outcome::Kind::unavailable;
        return out;
    }
    auto connected = connector_();
    if (auto* error = std::get_if<std::string>(&connected)) {
        out.error = *error;
        return out;
    }
    // Owned by this scope, so each return below closes the connection.
    const OwnedFd fd = std::move(std::get<OwnedFd>(connected));
    if (!HelperFrame::write(fd.get(), *encoded, deadline)) {
        // A failed write gives no cause, so the clock tells an expired deadline from a broken
        // connection.
        out.kind = std::chrono::steady_clock::now() >= deadline ? Outcome::Kind::timedOut : Outcome::Kind::connectionError;
        out.error = "连接已断开";
        return out;
    }
    std::string body;
    switch (HelperFrame::read(fd.get(), body, deadline)) {
    case HelperFrame::ReadStatus::ok: break;
    case HelperFrame::ReadStatus::timedOut: out.kind = Outcome::Kind::timedOut; return out;
    case HelperFrame::ReadStatus::oversized: out.kind = Outcome::Kind::unavailable; return out;
    case HelperFrame::ReadStatus::closed:
    case HelperFrame::ReadStatus::failed: out.error = "连接已断开"; return out;
    }
    // The operation tells the decoder which reply belongs to the request. Callers take that
    // alternative with std::get, which throws on another type, so they depend on this match.
    auto reply = HelperProtocol::decodeReply(body, request.operation);
    if (!reply || std::holds_alternative<HelperErrorReply>(*reply)) {
        const auto* error = reply ? std::get_if<HelperErrorReply>(&*reply) : nullptr;
        // A body that cannot be decoded leaves `error` null and counts as unavailable, as does an
        // error reply other than the refusal.
        out.kind = error && error->error == HelperProtocol::refusedError ? Outcome::Kind::refused : Outcome::Kind::unavailable;
        return out;
    }
    out.kind = Outcome::Kind::reply;
    out.reply = std::move(reply);
    return out;
}

std::pair<std::int64_t, std::vector<std::string>> HelperProxy::removeProtectedPaths(const std::vector<std::string>& paths) const {
    // JSON carries only UTF-8, and the daemon takes no path longer than PATH_MAX: such a path
    // is reported as not removed without being sent in a lossy or refused form.
    std::vector<std::string> sendable, unsendable;
    for (const auto& p : paths) (isValidUtf8(p) && p.size() <= HelperProtocol::maxPathBytes ? sendable : unsendable).push_back(p);
    std::int64_t freed = 0;
    std::vector<std::string> failed;
    // One request per batch the daemon takes; a batch whose encoding is still too large (paths
    // full of escaped characters) goes one path at a time.
    auto send = [&](std::vector<std::string> batch) {
        // Encoded here to measure the batch; call() encodes it again for sending. False means that
        // nothing was sent and the batch must be split; true means that its paths are accounted
        // for, removed or failed.
        const auto encoded = HelperProtocol::encodeRequest(HelperRequest::removeProtected(batch));
        if (batch.size() > 1 && encoded && encoded->size() > HelperProtocol::maxRequestBytes) return false;
        // A single path that still does not fit, or a batch that cannot be encoded, gets a default
        // Outcome. Its kind is not reply, so the paths join `failed` without a connection being
        // opened.
        const Outcome outcome = encoded && encoded->size() <= HelperProtocol::maxRequestBytes
                                    ? call(HelperRequest::removeProtected(batch), timeouts_.removal)
                                    : Outcome{};
        // Without a reply there is no answer per path, so the whole batch is reported as failed
        // and adds nothing to `freed`.
        if (outcome.kind != Outcome::Kind::reply) {
            failed.insert(failed.end(), batch.begin(), batch.end());
            return true;
        }
        auto& reply = std::get<RemoveProtectedReply>(*outcome.reply);
        freed += reply.freed;
        failed.insert(failed.end(), reply.failed.begin(), reply.failed.end());
        return true;
    };
    // With a limit of 100, for example, 250 paths go out as 0-99, 100-199 and 200-249; the
    // std::min below keeps the last batch inside the vector.
    for (std::size_t from = 0; from < sendable.size(); from += HelperProtocol::maxRequestPaths) {
        const auto first = sendable.begin() + static_cast<std::ptrdiff_t>(from);
        const auto last =
            sendable.begin() + static_cast<std::ptrdiff_t>(std::min(sendable.size(), from + HelperProtocol::maxRequestPaths));
        if (send({first, last})) continue;
        // A batch of one never returns false, so the result needs no check here.
        for (auto it = first; it != last; ++it) send({*it});
    }
    // Paths that were held back come last in the failures, after those of the batches.
    failed.insert(failed.end(), unsendable.begin(), unsendable.end());
    return {freed, std::move(failed)};
}

Expected<std::optional<std::string>> HelperProxy::runMaintenance(MaintenanceTask task) const {
    // Rounded up to whole seconds for the message: 930000 ms gives 930, and 1500 ms gives 2.
    const auto seconds = (timeouts_.maintenance.count() + 999) / 1000;
    const std::string timeoutText = oLocF("助手响应超时（%d 秒）", {static_cast<long long>(seconds)});
    const Outcome outcome = call(HelperRequest::runMaintenance(std::string(task.rawValue())), timeouts_.maintenance);
    switch (outcome.kind) {
    case Outcome::Kind::reply: {
        const auto& m = std::get<MaintenanceReply>(*outcome.reply);
        // The daemon answered but the task failed; a missing message becomes an empty error text.
        if (!m.ok) return DomainError{m.message.value_or(std::string())};
        return m.message;
    }
    case Outcome::Kind::connectionError: return DomainError{oLocF("无法连接助手：%@", {outcome.error})};
    case Outcome::Kind::unavailable: return DomainError{"助手接口不可用"};
    case Outcome::Kind::refused: return DomainError{oLoc("操作未获管理员授权")};
    case Outcome::Kind::timedOut: return DomainError{timeoutText};
    }
    return DomainError{timeoutText};
}

std::optional<std::string> HelperProxy::remoteVersion() const {
    const Outcome outcome = call(HelperRequest::versionQuery(), timeouts_.version);
    // A daemon that cannot be reached, refuses or answers too late has no version, which
    // ensureHealthy() treats like a wrong one.
    if (outcome.kind != Outcome::Kind::reply) return std::nullopt;
    return std::get<VersionReply>(*outcome.reply).version;
}

bool HelperProxy::ensureHealthy() {
    if (status() != Status::installed) return false;
    // An empty optional equals no version, so a silent daemon is registered anew just like an
    // outdated one.
    if (remoteVersion() == OvraHelperInfo::version) return true;
    // An old daemon is replaced: a failed unregistration still leaves the registration to try,
    // and the version asked afterwards decides.
    if (auto removed = registration_->uninstall(); !removed)
        OvraLog::helper().error("注销旧版助手失败：%{public}s", {removed.error().localizedDescription});
    if (auto installed = registration_->install(); !installed)
        OvraLog::helper().error("重新注册助手失败：%{public}s", {installed.error().localizedDescription});
    return remoteVersion() == OvraHelperInfo::version;
}

PrivilegedRemovalReport HelperProxy::removeProtected(const std::vector<std::filesystem::path>& urls) {
    std::vector<std::string> paths;
    paths.reserve(urls.size());
    for (const auto& u : urls) paths.push_back(u.native());
    // Paths are passed on as native bytes, without conversion; those that are not UTF-8 come back
    // among the failures.
    auto [freed, failed] = removeProtectedPaths(paths);
    PrivilegedRemovalReport report;
    report.freedBytes = freed;
    for (auto& f : failed) report.failures.emplace_back(std::move(f));
    return report;
}

} // namespace ovra
