#pragma once
// Reading the game's JSON files (scenes, prefabs, settings, preferences) with bounds: nesting deeper than
// a limit is refused before it is built (so nothing later walks it by recursion), and a key that appears
// twice in one object is an error, or, for the game's own files, a warning that keeps the last value.

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/shown.h"

namespace engine {

/// The deepest nesting of arrays and objects any of the game's files may hold (the scenes use about 20).
inline constexpr int kMaxJsonDepth = 100;

/// Why a JSON text was refused. what() names the place, e.g.
/// `not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 2: ...`, or
/// `objects[2].sprite: the key "size" appears twice`; the caller puts the file name before it.
class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct JsonReadOptions {
  int max_depth = kMaxJsonDepth;
  /// When set, a repeated key is reported here (same text as the error) and its last value kept;
  /// otherwise it is an error.
  std::function<void(const std::string&)> on_duplicate;
};

/// Parses `text` whole. Throws JsonReadError.
nlohmann::json ReadJson(std::string_view text, const JsonReadOptions& options = {});

}  // namespace engine
