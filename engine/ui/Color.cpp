/*
 * Converts colours between bytes and floats and multiplies them; the products are not clamped,
 * only ToBytes limits the range.
 */
#include "engine/ui/Color.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

Color Color::FromBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                       std::uint8_t alpha) {
    return {red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f};
}

std::array<std::uint8_t, 4> Color::ToBytes() const {
    auto byte = [](float channel) {
        // Clamping first keeps the cast within a byte: 1.2 gives 255, while 0.5 gives 127.5, which
        // rounds to 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
    };
    return {byte(r), byte(g), byte(b), byte(a)};
}

Color Color::operator*(const Color& other) const {
    return {r * other.r, g * other.g, b * other.b, a * other.a};
}

Color Color::operator*(float factor) const {
    return {r * factor, g * factor, b * factor, a * factor};
}

}  // namespace engine::ui
