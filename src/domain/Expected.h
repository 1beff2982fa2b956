#pragma once
// The outcome of a port operation that may fail. Failures carry the user-facing text the
// callers show and log; no exception crosses a port.
#include <string>
#include <utility>
#include <variant>

namespace ovra {

struct DomainError {
    std::string localizedDescription;
    bool cancelled = false; // the work stopped because its stop_token was requested

    static DomainError cancellation() { return {"cancelled", true}; }

    friend bool operator==(const DomainError&, const DomainError&) = default;
};

template <class T>
class Expected {
public:
    Expected(T value) : state_(std::move(value)) {}
    Expected(DomainError error) : state_(std::move(error)) {}

    bool hasValue() const { return state_.index() == 0; }
    explicit operator bool() const { return hasValue(); }
    // Only when hasValue() / only when it has not.
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    const DomainError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, DomainError> state_;
};

template <>
class Expected<void> {
public:
    Expected() = default;
    Expected(DomainError error) : error_(std::move(error)), failed_(true) {}

    bool hasValue() const { return !failed_; }
    explicit operator bool() const { return hasValue(); }
    const DomainError& error() const { return error_; }

private:
    DomainError error_;
    bool failed_ = false;
};

} // namespace ovra
