#pragma once

#include <array>
#include <cstdint>

namespace engine::ui {

// An RGBA colour with float channels from 0 to 1.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    // Each 8-bit channel divided by 255.
    static Color FromBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                           std::uint8_t alpha = 255);
    // Each channel clamped to 0..1 and rounded to the nearest 8-bit value.
    std::array<std::uint8_t, 4> ToBytes() const;
    // The channels multiplied one by one (a tint over a colour).
    Color operator*(const Color& other) const;
    Color operator*(float factor) const;
    bool operator==(const Color&) const = default;

    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
};

}  // namespace engine::ui
