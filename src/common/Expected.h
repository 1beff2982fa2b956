#pragma once
// The outcome of an operation that may fail: its value, or the error with the user-facing text
// callers show and log. The one failure shape above the platform layer; no exception crosses a
// library. Discarding one is a compile warning: a failure must be looked at.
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
class [[nodiscard]] Expected {
public:
    Expected(T value) : state_(std::move(value)) {}
    Expected(DomainError error) : state_(std::move(error)) {}

    bool hasValue() const { return state_.index() == 0; }
    explicit operator bool() const { return hasValue(); }
    // Only when hasValue() / only when it has not.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const DomainError& error() const { return std::get<1>(state_); }

    template <class U>
    T value_or(U&& fallback) const& {
        return hasValue() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

    friend bool operator==(const Expected&, const Expected&) = default;

private:
    std::variant<T, DomainError> state_;
};

template <>
class [[nodiscard]] Expected<void> {
public:
    Expected() = default;
    Expected(DomainError error) : error_(std::move(error)), failed_(true) {}

    bool hasValue() const { return !failed_; }
    explicit operator bool() const { return hasValue(); }
    const DomainError& error() const { return error_; }

    friend bool operator==(const Expected&, const Expected&) = default;

private:
    DomainError error_;
    bool failed_ = false;
};

} // namespace ovra
