#pragma once
// How error lines show text that came from a file, a script or the command line: quoted, cut to a
// readable length, with what cannot be printed escaped, so that one bad value never floods a log.

#include <string>
#include <string_view>

namespace engine {

/// `s` for an error line: in double quotes, cut to `max` characters (then "..." and the full length),
/// quotes and backslashes escaped, and bytes that are not printable UTF-8 shown as \xNN.
std::string Quoted(std::string_view s, size_t max = 120);

/// `s` with bytes that are not printable UTF-8 shown as \xNN (newlines and tabs too), cut to `max`.
std::string Printable(std::string_view s, size_t max = 400);

}  // namespace engine
