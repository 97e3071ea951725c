#pragma once
// One check for broken invariants, on in every build: it throws, so a test sees the message and a
// driver can report it instead of crashing.

#include <stdexcept>
#include <string>

namespace engine {

/// Raised by ENGINE_CHECK: a programming error, never a player's or a data file's.
class InvariantError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace engine

#define ENGINE_CHECK(cond, msg)                                                                            \
  do {                                                                                                     \
    if (!(cond)) throw ::engine::InvariantError(std::string("invariant broken: ") + #cond + ": " + (msg)); \
  } while (0)
