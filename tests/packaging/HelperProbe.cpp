// Loaded into the installed app (LD_PRELOAD) by the package test: before the app's own code
// runs it asks the installed daemon to remove $OVRA_HELPER_PROBE_PATH, prints what the daemon
// answered and ends the process. The daemon thus sees the installed app executable at the other
// end of its socket, as it would when the app itself asks.
#include "platform/privileged/HelperSocketConnection.h"
#include "shared/HelperFrame.h"
#include "shared/HelperProtocol.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void finish(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
    ::_exit(0);
}

__attribute__((constructor)) void probeHelper() {
    using namespace ovra;
    const char* path = std::getenv("OVRA_HELPER_PROBE_PATH");
    if (!path) return;
    auto opened = HelperSocketConnection::open(std::string(OvraHelperSocketPath), 0);
    if (const auto* why = std::get_if<std::string>(&opened)) finish("no connection: " + *why);
    const auto fd = std::get<OwnedFd>(std::move(opened));
    const auto request = HelperProtocol::encodeRequest(HelperRequest::removeProtected({path}));
    if (!request || !HelperFrame::write(fd.get(), request.value())) finish("not sent");
    std::string body;
    if (HelperFrame::read(fd.get(), body) != HelperFrame::ReadStatus::ok) finish("no reply");
    const auto reply = HelperProtocol::decodeReply(body, HelperRequest::Operation::removeProtected);
    if (!reply) finish("unreadable reply");
    if (const auto* error = std::get_if<HelperErrorReply>(&*reply)) finish("error: " + error->error);
    const auto& removal = std::get<RemoveProtectedReply>(*reply);
    finish("removed: freed " + std::to_string(removal.freed) + ", failed " + std::to_string(removal.failed.size()));
}

} // namespace
