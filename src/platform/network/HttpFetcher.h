#pragma once
// A whole-body HTTP(S) GET for small downloads (signed definitions, the public-address echo).
// Only http and https addresses are fetched (a caller that needs https checks the scheme
// itself); every transfer has a time-out over the whole exchange and a body cap, and is
// aborted as soon as the body exceeds it; redirects never go from https to http.
#include <chrono>
#include <cstddef>
#include <string>

namespace ovra {

struct HttpFetchResult {
    bool transferred = false; // false: nothing usable came back; `error` says why
    int status = 0;           // HTTP status when transferred
    std::string body;
    std::string error;
};

class HttpFetcher {
public:
    virtual ~HttpFetcher() = default;
    // Blocks the calling thread; call it from a worker thread.
    virtual HttpFetchResult get(const std::string& url) = 0;
};

class QtHttpFetcher : public HttpFetcher {
public:
    explicit QtHttpFetcher(std::chrono::milliseconds timeout = std::chrono::seconds(30), std::size_t maxBodyBytes = 8u << 20)
        : timeout_(timeout), maxBodyBytes_(maxBodyBytes) {}
    HttpFetchResult get(const std::string& url) override;

private:
    std::chrono::milliseconds timeout_;
    std::size_t maxBodyBytes_;
};

} // namespace ovra
