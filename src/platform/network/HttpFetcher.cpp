/*
 * Forwards each GET to the network module with this object's limits; without the module the result
 * stays untransferred and carries an error.
 */
#include "platform/network/HttpFetcher.h"

#include "platform/network/NetworkModule.h"

namespace ovra {

HttpFetchResult QtHttpFetcher::get(const std::string& url) {
    if (const auto* network = network_module::calls()) return network->httpGet(url, timeout_, maxBodyBytes_);
    HttpFetchResult result;
    result.error = "the network module is missing";
    return result;
}

} // namespace ovra
