#pragma once
// Reading numbers from the words of options and script lines.

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace app {

/// The whole of `s` as a finite number; false for anything else ("1.5x", "nan", "1e999", ""). A number too
/// small to hold exactly (1e-310) is read as the nearest one there is, as any other number is.
inline bool ParseNumber(const std::string& s, double* out) {
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  if (errno == ERANGE && std::fabs(v) >= 1) return false;  // past the largest number
  *out = v;
  return true;
}

}  // namespace app
