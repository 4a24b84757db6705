#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace engine::platform::test {

// Sets or unsets one environment variable for the life of the object, then restores it.
class EnvironmentOverride {
public:
    EnvironmentOverride(std::string name, std::optional<std::string> value)
        : name{std::move(name)} {
        if (const char* old = std::getenv(this->name.c_str())) previous = old;
        Apply(value);
    }
    ~EnvironmentOverride() { Apply(previous); }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    void Apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

    std::string name;
    std::optional<std::string> previous;
};

}  // namespace engine::platform::test
