#pragma once

#include <string>
#include <utility>

namespace engine::platform {

// The outcome of an operation that yields nothing but may fail: success, or an error text fit for
// the log (it never carries a secret value).
class Status {
public:
    static Status Ok() { return Status{}; }
    static Status Failure(std::string error) { return Status{std::move(error)}; }

    bool IsOk() const { return !failed; }
    explicit operator bool() const { return IsOk(); }
    // Empty on success.
    const std::string& Error() const { return error; }

private:
    Status() = default;
    explicit Status(std::string text) : failed{true}, error{std::move(text)} {}

    bool failed = false;
    std::string error;
};

}  // namespace engine::platform
