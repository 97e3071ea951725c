#pragma once
// Eases as pure functions of progress t in 0..1 (values may overshoot for out-back).

#include <optional>
#include <string_view>

namespace engine {

enum class Ease { kDefault, kLinear, kOutQuad, kOutBack };

float EaseLinear(float t);
float EaseOutQuad(float t);
/// Overshoots to about 1.1 near t = 0.58, then settles on 1.
float EaseOutBack(float t);
/// The ease's value at t; the default ease is out-quad.
float EaseValue(Ease ease, float t);
/// "Ease_Linear", "Ease_OutQuad", "Ease_OutBack" or "Ease_Default"; nullopt for any other name.
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace engine
