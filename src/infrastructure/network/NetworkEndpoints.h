#pragma once
// Where the latency probe and the public-address fetch go, and how long they may take.
#include <chrono>
#include <cstdint>
#include <string>

namespace ovra {

class Defaults;

struct NetworkEndpoints {
    static constexpr const char* pingHostKey = "ovra.network.pingHost";
    static constexpr const char* publicIPURLKey = "ovra.network.publicIPURL";

    std::string pingHost = "1.1.1.1"; // a public DNS resolver
    std::uint16_t pingPort = 443;
    std::chrono::milliseconds probeTimeout{3000};
    std::string publicIPURL = "https://api.ipify.org"; // answers a GET with the caller's address
    std::chrono::milliseconds publicIPTimeout{4000};

    // The two addresses from the settings; missing or empty values keep the built-in ones.
    static NetworkEndpoints fromDefaults(const Defaults& defaults);
};

} // namespace ovra
