/*
 * Asks polkit over the system bus whether a process may perform an action, and blocks until the
 * answer or the time-out. Each check opens its own connection, builds the call, sends it and reads
 * the reply; a failed step ends it as unavailable. Small owner structs release the sd-bus objects
 * on every return path.
 */
#include "helper/PolkitAuthority.h"

#include <cstdint>
#include <string>
#include <systemd/sd-bus.h>

namespace ovra {
namespace {

constexpr std::uint32_t kAllowUserInteraction = 1;

struct Bus {
    sd_bus* bus = nullptr;
    ~Bus() { sd_bus_flush_close_unref(bus); }
};
struct Message {
    sd_bus_message* m = nullptr;
    ~Message() { sd_bus_message_unref(m); }
};
struct Error {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    ~Error() { sd_bus_error_free(&e); }
};

} // namespace

PolkitAuthority::PolkitAuthority(std::chrono::milliseconds timeout) : timeout_(timeout) {}

AuthorityDecision PolkitAuthority::check(const AuthorizationSubject& subject, std::string_view actionId) {
    Bus bus;
    if (sd_bus_open_system(&bus.bus) < 0) return AuthorityDecision::unavailable;
    Message call;
    if (sd_bus_message_new_method_call(bus.bus, &call.m, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                                       "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization") < 0)
        return AuthorityDecision::unavailable;
    // sd-bus takes a C string, and a string_view need not end in a null byte.
    const std::string action(actionId);
    // The 3 is the number of dictionary entries, each a key, a type and a value. The casts must
    // match the type letters, as variadic arguments are not converted.
    if (sd_bus_message_append(call.m, "(sa{sv})", "unix-process", 3, "pid", "u", static_cast<std::uint32_t>(subject.pid),
                              "start-time", "t", static_cast<std::uint64_t>(subject.startTime), "uid", "i",
                              static_cast<std::int32_t>(subject.uid)) < 0 ||
        sd_bus_message_append(call.m, "s", action.c_str()) < 0 || sd_bus_message_append(call.m, "a{ss}", 0) < 0 ||
        sd_bus_message_append(call.m, "us", kAllowUserInteraction, "") < 0)
        return AuthorityDecision::unavailable;

    Error error;
    Message reply;
    // Milliseconds to microseconds: five minutes are 300,000 ms, so 300,000,000. sd-bus takes 0 as
    // its default time-out.
    const auto usec = static_cast<std::uint64_t>(timeout_.count()) * 1000;
    if (sd_bus_call(bus.bus, call.m, usec, &error.e, &reply.m) < 0) return AuthorityDecision::unavailable;
    // sd-bus stores a D-Bus boolean in an int; a bool here would be overwritten past its end.
    int authorized = 0, challenge = 0;
    if (sd_bus_message_enter_container(reply.m, 'r', "bba{ss}") < 0 ||
        sd_bus_message_read(reply.m, "bb", &authorized, &challenge) < 0)
        return AuthorityDecision::unavailable;
    return authorized ? AuthorityDecision::authorized : AuthorityDecision::refused;
}

} // namespace ovra
