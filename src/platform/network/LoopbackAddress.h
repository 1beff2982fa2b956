#pragma once
// Whether a host written as a numeric address (as a URL's host gives it, IPv6 without brackets)
// is this machine's loopback: 127.0.0.0/8, ::1, or an IPv4 loopback mapped into IPv6. A name
// is never one here (not even "localhost": callers that accept it say so themselves).
#include <string>

namespace ovra {

bool isLoopbackAddress(const std::string& host);

} // namespace ovra
