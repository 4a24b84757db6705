#pragma once

#include <optional>
#include <string>
#include <utility>

namespace engine::platform {

// A value, or an error text fit for the log (it never carries a secret value). For operations
// whose failure comes from outside input, such as a settings file.
template <typename T>
class Result {
public:
    static Result Ok(T value) { return Result{std::move(value), {}}; }
    static Result Failure(std::string error) { return Result{std::nullopt, std::move(error)}; }

    bool IsOk() const { return value.has_value(); }
    explicit operator bool() const { return IsOk(); }
    // Only on success.
    const T& Value() const& { return *value; }
    T&& Value() && { return std::move(*value); }
    // Empty on success.
    const std::string& Error() const { return error; }

private:
    Result(std::optional<T> value, std::string error)
        : value{std::move(value)}, error{std::move(error)} {}

    std::optional<T> value;
    std::string error;
};

}  // namespace engine::platform
