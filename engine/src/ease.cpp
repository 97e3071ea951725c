/*
 * Turns a tween's progress into eased progress, with curves picked by enum or by exact name; each
 * runs from 0 at t = 0 to 1 at t = 1, and t is not clamped.
 */
#include "engine/ease.h"

namespace engine {

float EaseLinear(float t) {
  return t;
}

float EaseOutQuad(float t) {
  // Halfway, -0.5 * -1.5 gives 0.75.
  return -t * (t - 2);
}

float EaseOutBack(float t) {
  // The usual overshoot constant: about 10 % past the target before settling.
  constexpr float s = 1.70158f;
  // Shifted to -1..0, so the product vanishes at the end and leaves 1.
  t -= 1;
  return t * t * ((s + 1) * t + s) + 1;
}

float EaseValue(Ease ease, float t) {
  switch (ease) {
    case Ease::kLinear:
      return EaseLinear(t);
    case Ease::kOutBack:
      return EaseOutBack(t);
    case Ease::kOutQuad:
    case Ease::kDefault:
      return EaseOutQuad(t);
  }
  return t;
}

std::optional<Ease> EaseFromName(std::string_view name) {
  if (name == "Ease_Linear") return Ease::kLinear;
  if (name == "Ease_OutQuad") return Ease::kOutQuad;
  if (name == "Ease_OutBack") return Ease::kOutBack;
  if (name == "Ease_Default") return Ease::kDefault;
  return std::nullopt;
}

}  // namespace engine
