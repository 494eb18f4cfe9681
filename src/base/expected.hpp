/*
 * Carries either a result or an error as a return value, so that callers test for failure instead
 * of catching it. A function returns the plain value or wraps the error with unexpected(), and
 * both convert implicitly. Callers must test before reading: the wrong side of a valued Expected
 * throws std::bad_variant_access.
 */
#pragma once

#include <utility>
#include <variant>

namespace tarvelo {

// A value or an error; a small stand-in for std::expected, which C++20 lacks.
template <typename E>
struct Unexpected {
    E error;
};

// Decays the argument, so a string literal is carried as a pointer and becomes the error type on
// conversion.
template <typename E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
    return {std::forward<E>(error)};
}

template <typename T, typename E>
class Expected {
public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <typename G>
    Expected(Unexpected<G> error) : state_(std::in_place_index<1>, E(std::move(error.error))) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const { return std::get<1>(state_); }

private:
    // Reached by index, not by type, because T and E may be the same.
    std::variant<T, E> state_;
};

template <typename E>
class Expected<void, E> {
public:
    Expected() = default;
    template <typename G>
    Expected(Unexpected<G> error) : error_(E(std::move(error.error))), failed_(true) {}

    bool has_value() const { return !failed_; }
    explicit operator bool() const { return has_value(); }
    const E& error() const { return error_; }

private:
    // Default-constructed on success, so E needs a default constructor here.
    E error_{};
    bool failed_ = false;
};

}  // namespace tarvelo
