#pragma once
// Reading numbers from the words of options and script lines.

#include <cmath>
#include <string>

namespace app {

/// The whole of `s` as a finite number; false for anything else ("1.5x", "nan", "").
inline bool ParseNumber(const std::string& s, double* out) {
  try {
    size_t used = 0;
    double v = std::stod(s, &used);
    if (used != s.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace app
