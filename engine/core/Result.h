#pragma once

#include "engine/core/Assert.h"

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

    // Only on success: reading a failed result's value is a programming error.
    const T& Value() const& { return Checked(); }
    T& Value() & { return Checked(); }
    T&& Value() && { return std::move(Checked()); }
    const T* operator->() const { return &Checked(); }
    T* operator->() { return &Checked(); }
    const T& operator*() const& { return Checked(); }
    T& operator*() & { return Checked(); }

    // Empty on success.
    const std::string& ErrorText() const { return error.text; }
    // The failure, to pass up to a caller of another result type.
    const Error& GetError() const { return error; }

private:
    const T& Checked() const {
        ENGINE_ASSERT(value.has_value(), "the value of a failed result was read");
        return *value;
    }
    T& Checked() {
        ENGINE_ASSERT(value.has_value(), "the value of a failed result was read");
        return *value;
    }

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

namespace engine::detail {

// What ENGINE_TRY gives on success: the result's value, or nothing for a Status.
template <typename T>
T TakeValue(Result<T>&& result) {
    return std::move(result).Value();
}
inline void TakeValue(Result<void>&&) {}

template <typename T>
inline constexpr bool IS_RESULT = false;
template <typename T>
inline constexpr bool IS_RESULT<Result<T>> = true;

}  // namespace engine::detail

// Passes a failure up and gives the value on success:
//     auto model = ENGINE_TRY(Load(bytes));
//     ENGINE_TRY(ReadHeader(bytes));
// returns the error from the enclosing function (not a coroutine) when the result failed. The
// expression must be a fresh result, not a named one: its value is moved out.
#define ENGINE_TRY(expression)                                                         \
    __extension__({                                                                    \
        auto&& engineTryResult = (expression);                                         \
        using EngineTryType = decltype(engineTryResult);                               \
        static_assert(!std::is_lvalue_reference_v<EngineTryType>,                      \
                      "ENGINE_TRY takes a fresh result: auto x = ENGINE_TRY(F());");   \
        static_assert(::engine::detail::IS_RESULT<std::remove_cvref_t<EngineTryType>>, \
                      "ENGINE_TRY takes an engine::Result or an engine::Status");      \
        if (!engineTryResult) return ::engine::Error{engineTryResult.GetError()};      \
        ::engine::detail::TakeValue(std::move(engineTryResult));                       \
    })
