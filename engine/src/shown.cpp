/*
 * Turns arbitrary bytes into text fit for display, with a limit on length. Escape walks the input,
 * copying the sequences PrintableAt accepts and writing other bytes as hex; Quoted and Printable
 * wrap it with and without quotes.
 */
#include "engine/shown.h"

namespace engine {

namespace {

// The length of the UTF-8 sequence starting at s[i] that is valid and printable, or 0.
size_t PrintableAt(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return (c >= 0x20 && c != 0x7f) ? 1 : 0;
  size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
  // Checked before the loop below, so a sequence cut off by the end of the input is never read
  // past it.
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 0;
  const auto c1 = static_cast<unsigned char>(s[i + 1]);
  if (c == 0xe0 && c1 < 0xa0) return 0;   // overlong
  if (c == 0xed && c1 >= 0xa0) return 0;  // a surrogate
  if (c == 0xf0 && c1 < 0x90) return 0;   // overlong
  if (c == 0xf4 && c1 >= 0x90) return 0;  // past U+10FFFF
  return n;
}

std::string Escape(std::string_view s, size_t max, bool quote) {
  std::string out;
  size_t shown = 0, i = 0;
  // max counts steps, not output characters: with max 2, "a", newline, "bc" gives a\x0a... (4
  // bytes).
  for (; i < s.size() && shown < max; ++shown) {
    size_t n = PrintableAt(s, i);
    if (n == 0) {
      static const char* kHex = "0123456789abcdef";
      const auto c = static_cast<unsigned char>(s[i]);
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      // Only one byte is skipped, so valid text right after a bad lead byte still shows.
      ++i;
      continue;
    }
    if (quote && (s[i] == '"' || s[i] == '\\')) out += '\\';
    out.append(s.substr(i, n));
    i += n;
  }
  if (i < s.size()) {
    out += "... (";
    out += std::to_string(s.size());
    out += " bytes)";
  }
  return out;
}

}  // namespace

std::string Quoted(std::string_view s, size_t max) {
  // Each step consumes at least one byte, so input of up to max bytes gets no note and isn't
  // searched for one.
  const std::string e = Escape(s, max, true);
  // The note on the length goes after the closing quote.
  const size_t cut = s.size() > max ? e.rfind("... (") : std::string::npos;
  std::string out;
  out.reserve(e.size() + 2);
  out += '"';
  out.append(e, 0, cut == std::string::npos ? e.size() : cut);
  out += '"';
  if (cut != std::string::npos) out.append(e, cut, std::string::npos);
  return out;
}

std::string Printable(std::string_view s, size_t max) {
  return Escape(s, max, false);
}

}  // namespace engine
