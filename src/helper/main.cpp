// ovra-helper: the privileged daemon. Started by systemd socket activation only; it takes
// no socket, root or client from its command line or environment beyond the handed-over
// listening socket.
#include "common/OvraLog.h"
#include "helper/HelperServer.h"
#include "helper/HelperService.h"

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

int main(int argc, char**) {
    using namespace ovra;
    if (argc > 1) {
        std::fprintf(stderr, "ovra-helper takes no arguments; systemd starts it through %s\n",
                     std::string(OvraHelperSocketUnit).c_str());
        return 2;
    }
    ::umask(077);
    std::signal(SIGPIPE, SIG_IGN);
    // StateDirectory of the service unit; stderr goes to the journal as well.
    LogStore::setFile("/var/lib/com.ovra.app.helper/helper.jsonl");

    OwnedFd listener = HelperServer::socketFromSystemd();
    if (!listener) {
        HelperService::log().error("未收到 systemd 传入的监听套接字，退出");
        return 1;
    }
    const HelperService service;
    HelperServer server(std::move(listener), service, HelperServer::productionOptions());
    server.run();
    return 0;
}
