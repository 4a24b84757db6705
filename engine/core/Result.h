#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

// Why an operation on outside input failed: a text fit for the log (it never carries a secret).
struct Error {
    std::string text;
};

// The one way to say an operation failed: `return engine::Failure("The GLB is truncated.");`.
inline Error Failure(std::string text) {
    return Error{std::move(text)};
}

// What an operation on outside input (an answer, a file, a room update, typed text) gives back:
// its value, or the error that stopped it. Success is the value itself (`return model;`); a
// failure is `return Failure(...)`, or an error passed up with ENGINE_TRY.
template <typename T>
class [[nodiscard]] Result {
public:
    template <typename U = T>
    requires std::is_constructible_v<T, U&&> &&(!std::is_same_v<std::remove_cvref_t<U>, Error>)&&(
        !std::is_same_v<std::remove_cvref_t<U>, Result>)Result(U&& value)
        : value{std::forward<U>(value)} {}
    Result(Error error) : error{std::move(error)} {}

    bool IsOk() const { return value.has_value(); }
    explicit operator bool() const { return IsOk(); }

    // Only on success.
    const T& Value() const& { return *value; }
    T& Value() & { return *value; }
    T&& Value() && { return std::move(*value); }
    const T* operator->() const { return &*value; }
    T* operator->() { return &*value; }
    const T& operator*() const& { return *value; }
    T& operator*() & { return *value; }

    // Empty on success.
    const std::string& ErrorText() const { return error.text; }
    // The failure, to pass up to a caller of another result type.
    const Error& GetError() const { return error; }

private:
    std::optional<T> value;
    Error error;
};

// The success of an operation that gives nothing back: `return Ok();`.
struct OkTag {};
inline OkTag Ok() {
    return {};
}

template <>
class [[nodiscard]] Result<void> {
public:
    Result(OkTag) {}
    Result(Error error) : failed{true}, error{std::move(error)} {}

    bool IsOk() const { return !failed; }
    explicit operator bool() const { return IsOk(); }
    const std::string& ErrorText() const { return error.text; }
    const Error& GetError() const { return error; }

private:
    bool failed = false;
    Error error;
};

using Status = Result<void>;

}  // namespace engine

// Passes a failure up: `ENGINE_TRY(ReadHeader(bytes));` returns the error from the enclosing
// function when the result failed.
#define ENGINE_TRY(expression)                                     \
    do {                                                           \
        if (auto engineTryResult = (expression); !engineTryResult) \
            return ::engine::Error{engineTryResult.GetError()};    \
    } while (false)
