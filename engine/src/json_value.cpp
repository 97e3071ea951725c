#include "engine/json_value.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/assert.h"

namespace engine {

namespace {

const JsonValue kNull{};

// Keys are short: compared here rather than by a call to memcmp.
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// std::string's order (bytes as unsigned), compared here rather than by a call to memcmp.
int CompareKeys(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool KeyLess(const JsonValue::Member& a, const JsonValue::Member& b) {
  return CompareKeys(a.key, b.key) < 0;
}

// An object's members in key order. Objects in a scene have a few keys, often in order already: an
// insertion sort with the comparison inlined takes them in a pass; larger ones go to std::sort. (Keys
// are unique in a document that is kept, so either gives the one order.)
void SortMembers(JsonValue::Member* p, size_t n) {
  if (n > 24) {
    std::sort(p, p + n, [](const JsonValue::Member& a, const JsonValue::Member& b) { return KeyLess(a, b); });
    return;
  }
  for (size_t i = 1; i < n; ++i) {
    if (!KeyLess(p[i], p[i - 1])) continue;
    const JsonValue::Member m = p[i];
    size_t j = i;
    do {
      p[j] = p[j - 1];
      --j;
    } while (j > 0 && KeyLess(m, p[j - 1]));
    p[j] = m;
  }
}

// The loader asks whether an object has a key, then reads it: the second look finds the first's answer.
struct LastLookup {
  const void* members = nullptr;
  const char* key = nullptr;
  size_t size = 0;
  const JsonValue* found = nullptr;
};
thread_local LastLookup g_last;

}  // namespace

// ---------------------------------------------------------------- values

JsonValue JsonValue::EmptyObject() {
  JsonValue v;
  v.type_ = Type::kObject;
  v.members_ = nullptr;
  return v;
}

const char* JsonValue::type_name() const {
  switch (type_) {
    case Type::kNull:
      return "null";
    case Type::kObject:
      return "object";
    case Type::kArray:
      return "array";
    case Type::kString:
      return "string";
    case Type::kBoolean:
      return "boolean";
    default:
      return "number";
  }
}

size_t JsonValue::size() const {
  switch (type_) {
    case Type::kNull:
      return 0;
    case Type::kObject:
    case Type::kArray:
      return size_;
    default:
      return 1;
  }
}

bool JsonValue::contains(std::string_view key) const {
  return &(*this)[key] != &kNull;
}

const JsonValue& JsonValue::operator[](std::string_view key) const {
  if (type_ != Type::kObject || !(keys_ & KeyBit(key))) return kNull;
  if (g_last.members == members_ && g_last.key == key.data() && g_last.size == key.size())
    return *g_last.found;
  const JsonValue& found = Find(key);
  g_last = {members_, key.data(), key.size(), &found};
  return found;
}

const JsonValue& JsonValue::Find(std::string_view key) const {
  const Member* end = members_ + size_;
  if (size_ <= 32) {
    // The objects of a scene are small: a look at each key's length finds most misses.
    for (const Member* m = members_; m != end; ++m)
      if (SameKey(m->key, key)) return m->value;
    return kNull;
  }
  // Keys in order: halve the range.
  size_t lo = 0, hi = size_;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const int c = CompareKeys(members_[mid].key, key);
    if (c == 0) return members_[mid].value;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return kNull;
}

const JsonValue& JsonValue::operator[](size_t i) const {
  return type_ == Type::kArray && i < size_ ? elements_[i] : kNull;
}

namespace {

nlohmann::json ToNlohmann(const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::Type::kNull:
      return nullptr;
    case JsonValue::Type::kObject: {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& m : v.items()) o[std::string(m.key)] = ToNlohmann(m.value);
      return o;
    }
    case JsonValue::Type::kArray: {
      nlohmann::json a = nlohmann::json::array();
      for (const JsonValue& e : v) a.push_back(ToNlohmann(e));
      return a;
    }
    case JsonValue::Type::kString:
      return v.get<std::string>();
    case JsonValue::Type::kBoolean:
      return v.get<bool>();
    case JsonValue::Type::kInteger:
      return v.get<int64_t>();
    case JsonValue::Type::kUnsigned:
      return v.get<uint64_t>();
    case JsonValue::Type::kFloat:
      return v.get<double>();
  }
  return nullptr;
}

}  // namespace

std::string JsonValue::dump() const {
  return ToNlohmann(*this).dump();
}

// ---------------------------------------------------------------- the arena

namespace {

constexpr size_t kBlock = 64 * 1024;

// Blocks of the usual size that documents of this thread are done with, to be used again.
struct SpareBlocks {
  static constexpr size_t kMost = 16;
  std::vector<std::byte*> blocks;
  ~SpareBlocks() {
    for (std::byte* b : blocks) delete[] b;
  }
};
thread_local SpareBlocks g_spare;

}  // namespace

JsonArena::~JsonArena() {
  Release();
}

JsonArena::JsonArena(JsonArena&& other) noexcept
    : blocks_(std::move(other.blocks_)), used_(other.used_), capacity_(other.capacity_) {
  other.blocks_.clear();
  other.used_ = other.capacity_ = 0;
}

JsonArena& JsonArena::operator=(JsonArena&& other) noexcept {
  if (this != &other) {
    Release();
    blocks_ = std::move(other.blocks_);
    used_ = other.used_;
    capacity_ = other.capacity_;
    other.blocks_.clear();
    other.used_ = other.capacity_ = 0;
  }
  return *this;
}

void JsonArena::Release() {
  for (const Block& b : blocks_) {
    if (b.size == kBlock && g_spare.blocks.size() < SpareBlocks::kMost)
      g_spare.blocks.push_back(b.data);
    else
      delete[] b.data;
  }
  blocks_.clear();
  used_ = capacity_ = 0;
}

void* JsonArena::Allocate(size_t bytes, size_t align) {
  size_t at = (used_ + align - 1) & ~(align - 1);
  if (blocks_.empty() || at + bytes > capacity_) {
    const size_t size = std::max(kBlock, bytes + align);
    std::byte* block = nullptr;
    if (size == kBlock && !g_spare.blocks.empty()) {
      block = g_spare.blocks.back();
      g_spare.blocks.pop_back();
    } else {
      block = new std::byte[size];  // left uninitialised
    }
    blocks_.push_back({block, size});
    capacity_ = size;
    // A block from new[] is aligned for any value kept here.
    at = 0;
  }
  used_ = at + bytes;
  return blocks_.back().data + at;
}

JsonValue JsonArena::String(std::string_view s) {
  JsonValue v;
  v.type_ = JsonValue::Type::kString;
  v.size_ = static_cast<uint32_t>(s.size());
  char* p = static_cast<char*>(Allocate(s.size() + 1, 1));
  if (!s.empty()) std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  v.s_ = p;
  return v;
}

JsonValue JsonArena::Array(std::span<const JsonValue> elements) {
  JsonValue v;
  v.type_ = JsonValue::Type::kArray;
  v.size_ = static_cast<uint32_t>(elements.size());
  auto* p = static_cast<JsonValue*>(Allocate(sizeof(JsonValue) * elements.size(), alignof(JsonValue)));
  std::uninitialized_copy(elements.begin(), elements.end(), p);
  v.elements_ = p;
  return v;
}

JsonValue JsonArena::Object(std::span<const JsonValue::Member> members, bool keys_live) {
  JsonValue v;
  v.type_ = JsonValue::Type::kObject;
  v.size_ = static_cast<uint32_t>(members.size());
  auto* p = static_cast<JsonValue::Member*>(
      Allocate(sizeof(JsonValue::Member) * members.size(), alignof(JsonValue::Member)));
  std::uninitialized_copy(members.begin(), members.end(), p);
  if (!keys_live)
    for (size_t i = 0; i < members.size(); ++i) {
      const JsonValue key = String(p[i].key);
      p[i].key = key.string_view();
    }
  SortMembers(p, members.size());
  for (size_t i = 0; i < members.size(); ++i) v.keys_ |= JsonValue::KeyBit(p[i].key);
  v.members_ = p;
  return v;
}

JsonValue JsonArena::From(const nlohmann::json& j) {
  JsonValue v;
  switch (j.type()) {
    case nlohmann::json::value_t::object: {
      std::vector<JsonValue::Member> members;
      members.reserve(j.size());
      for (auto& [k, e] : j.items()) members.push_back({String(k).string_view(), From(e)});
      return Object(members, true);
    }
    case nlohmann::json::value_t::array: {
      std::vector<JsonValue> elements;
      elements.reserve(j.size());
      for (const auto& e : j) elements.push_back(From(e));
      return Array(elements);
    }
    case nlohmann::json::value_t::string:
      return String(j.get_ref<const std::string&>());
    case nlohmann::json::value_t::boolean:
      v.type_ = JsonValue::Type::kBoolean;
      v.b_ = j.get<bool>();
      return v;
    case nlohmann::json::value_t::number_integer:
      v.type_ = JsonValue::Type::kInteger;
      v.i_ = j.get<int64_t>();
      return v;
    case nlohmann::json::value_t::number_unsigned:
      v.type_ = JsonValue::Type::kUnsigned;
      v.u_ = j.get<uint64_t>();
      return v;
    case nlohmann::json::value_t::number_float:
      v.type_ = JsonValue::Type::kFloat;
      v.d_ = j.get<double>();
      return v;
    default:
      return v;  // null (binary and discarded values never come from a text)
  }
}

// ---------------------------------------------------------------- reading a text

// One pass over the text that takes only what is plainly valid JSON, building the values as it goes
// (iteratively: open arrays and objects are a stack). Anything else (a syntax error, a repeated key,
// nesting past the limit, a number that does not fit, a byte-order mark) makes it give up; the caller
// then reads the text with ReadJson, which says what is wrong.
class JsonParser {
 public:
  // `in_place`: the text is NUL-ended and outlives the document, so its strings can point into it.
  JsonParser(std::string_view text, int max_depth, JsonArena& arena, bool in_place)
      : p_(text.data()),
        end_(text.data() + text.size()),
        max_depth_(max_depth),
        arena_(arena),
        in_place_(in_place) {}

  bool Parse(JsonValue* out) { return Run(out, SIZE_MAX) == JsonSliceReader::State::kDone; }

  // Reads on until the document is done, or until a value would start past `budget` more bytes of the
  // text: the reader then stands between two values with all it holds in its members, and the next call
  // goes on from there (so a text read in slices gives the document read whole).
  JsonSliceReader::State Run(JsonValue* out, size_t budget) {
    using State = JsonSliceReader::State;
    if (!started_ && !Begin()) return State::kFailed;
    const char* pause_at = budget < static_cast<size_t>(end_ - p_) ? p_ + budget : nullptr;
    std::vector<Open>& open = open_;
    for (;;) {
      if (pause_at && p_ >= pause_at) return State::kReading;
      SkipSpace();
      JsonValue value;
      if (!open.empty() && open.back().object) {
        // A key (or the end of an empty object was handled below).
        if (p_ == end_ || *p_ != '"') return State::kFailed;
        std::string_view key;
        if (!ReadString(&key)) return State::kFailed;
        keys_.push_back(key);
        SkipSpace();
        if (p_ == end_ || *p_ != ':') return State::kFailed;
        ++p_;
        SkipSpace();
      }
      if (p_ == end_) return State::kFailed;
      const char c = *p_;
      if (c == '{' || c == '[') {
        if (static_cast<int>(open.size()) >= max_depth_) return State::kFailed;
        ++p_;
        open.push_back({c == '{', values_.size()});
        SkipSpace();
        if (p_ != end_ && *p_ == (c == '{' ? '}' : ']')) {
          ++p_;
          value = Close(open);
        } else {
          continue;
        }
      } else if (!ReadScalar(&value)) {
        return State::kFailed;
      }
      // A value is done; close what it ends.
      for (;;) {
        if (open.empty()) {
          SkipSpace();
          if (p_ != end_) return State::kFailed;
          *out = value;
          return State::kDone;
        }
        values_.push_back(value);
        SkipSpace();
        if (p_ == end_) return State::kFailed;
        if (*p_ == ',') {
          ++p_;
          break;
        }
        if (*p_ != (open.back().object ? '}' : ']')) return State::kFailed;
        ++p_;
        value = Close(open);
        if (value.type_ == JsonValue::Type::kNull) return State::kFailed;  // a repeated key
      }
    }
  }

 private:
  bool Begin() {
    started_ = true;
    if (!in_place_) {
      // The text is copied into the arena, NUL-ended (for strtod), so its strings can point into it.
      const size_t n = static_cast<size_t>(end_ - p_);
      char* copy = static_cast<char*>(arena_.Allocate(n + 1, 1));
      if (n) std::memcpy(copy, p_, n);
      copy[n] = '\0';
      p_ = copy;
      end_ = copy + n;
    }
    if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) return false;  // a byte-order mark
    return true;
  }

  // An open container: an object or an array, and where its values start on the scratch stack.
  struct Open {
    bool object;
    size_t first;
  };

  // Ends the innermost open container; a null value for an object with a repeated key.
  JsonValue Close(std::vector<Open>& open) {
    const auto top = open.back();
    open.pop_back();
    const size_t count = values_.size() - top.first;
    JsonValue v;
    if (!top.object) {
      v = arena_.Array(std::span<const JsonValue>(values_.data() + top.first, count));
    } else {
      const size_t first_key = keys_.size() - count;
      members_.clear();
      for (size_t i = 0; i < count; ++i) members_.push_back({keys_[first_key + i], values_[top.first + i]});
      keys_.resize(first_key);
      v = arena_.Object(members_, true);
      for (size_t i = 1; i < count; ++i)
        if (SameKey(v.members_[i - 1].key, v.members_[i].key)) {
          v = JsonValue{};
          break;
        }
    }
    values_.resize(top.first);
    return v;
  }

  // Eight bytes at `at` as one word (the caller has checked that they are there).
  static uint64_t Word(const char* at) {
    uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
  }
  static constexpr uint64_t kOnes = 0x0101010101010101ull;
  // Bytes that may stand in a string as they are: not '"', '\\', a control character or a byte of 0x80
  // and above (those are looked at one by one).
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    return plain;
  }();
  void SkipSpace() {
    for (;;) {
      // Indentation eight spaces at a time.
      while (end_ - p_ >= 8 && Word(p_) == kOnes * ' ') p_ += 8;
      if (p_ == end_ || (*p_ != ' ' && *p_ != '\n' && *p_ != '\r' && *p_ != '\t')) return;
      ++p_;
    }
  }

  bool Literal(const char* word, size_t n) {
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  bool ReadScalar(JsonValue* v) {
    switch (*p_) {
      case '"': {
        std::string_view s;
        if (!ReadString(&s)) return false;
        v->type_ = JsonValue::Type::kString;
        v->size_ = static_cast<uint32_t>(s.size());
        v->s_ = s.data();
        return true;
      }
      case 't':
        v->type_ = JsonValue::Type::kBoolean;
        v->b_ = true;
        return Literal("true", 4);
      case 'f':
        v->type_ = JsonValue::Type::kBoolean;
        v->b_ = false;
        return Literal("false", 5);
      case 'n':
        v->type_ = JsonValue::Type::kNull;
        return Literal("null", 4);
      default:
        return ReadNumber(v);
    }
  }

  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  // The number grammar of JSON, then the same conversions as nlohmann's reader: an integer as unsigned
  // (or signed, when negative) if it fits, else, like any number with a fraction or an exponent, a double.
  bool ReadNumber(JsonValue* v) {
    const char* start = p_;
    const char* q = p_;
    if (q != end_ && *q == '-') ++q;
    if (q == end_ || !Digit(*q)) return false;
    if (*q == '0') {
      ++q;
    } else {
      while (q != end_ && Digit(*q)) ++q;
    }
    bool integer = true;
    if (q != end_ && *q == '.') {
      integer = false;
      ++q;
      if (q == end_ || !Digit(*q)) return false;
      while (q != end_ && Digit(*q)) ++q;
    }
    if (q != end_ && (*q == 'e' || *q == 'E')) {
      integer = false;
      ++q;
      if (q != end_ && (*q == '+' || *q == '-')) ++q;
      if (q == end_ || !Digit(*q)) return false;
      while (q != end_ && Digit(*q)) ++q;
    }
    p_ = q;
    if (Plain(start, q, integer, v)) return true;
    char* stop = nullptr;
    if (integer) {
      errno = 0;
      if (*start == '-') {
        const long long x = std::strtoll(start, &stop, 10);
        if (errno == 0 && stop == q) {
          v->type_ = JsonValue::Type::kInteger;
          v->i_ = static_cast<int64_t>(x);
          return true;
        }
      } else {
        const unsigned long long x = std::strtoull(start, &stop, 10);
        if (errno == 0 && stop == q) {
          v->type_ = JsonValue::Type::kUnsigned;
          v->u_ = static_cast<uint64_t>(x);
          return true;
        }
      }
    }
    const double d = std::strtod(start, &stop);
    if (stop != q || !std::isfinite(d)) return false;
    v->type_ = JsonValue::Type::kFloat;
    v->d_ = d;
    return true;
  }

  // A number of the usual kind worked out here, exactly as the library's conversions give it: an integer
  // of up to 18 digits (it cannot overflow), or a decimal of up to 15 significant digits and a power of ten
  // within 10^22 either side (both the digits and the power are exact doubles, so one multiplication or
  // division rounds once: the correctly rounded value strtod gives). False for anything else.
  static bool Plain(const char* start, const char* end, bool integer, JsonValue* v) {
    const bool negative = *start == '-';
    const char* q = negative ? start + 1 : start;
    uint64_t m = 0;
    int digits = 0, fraction = 0;
    for (; q != end && Digit(*q); ++q, ++digits) m = m * 10 + static_cast<uint64_t>(*q - '0');
    if (integer) {
      if (digits > 18) return false;
      if (negative) {
        v->type_ = JsonValue::Type::kInteger;
        v->i_ = -static_cast<int64_t>(m);
      } else {
        v->type_ = JsonValue::Type::kUnsigned;
        v->u_ = m;
      }
      return true;
    }
    if (q != end && *q == '.')
      for (++q; q != end && Digit(*q); ++q, ++digits, ++fraction)
        m = m * 10 + static_cast<uint64_t>(*q - '0');
    if (digits > 15) return false;
    int exponent = 0;
    if (q != end && (*q == 'e' || *q == 'E')) {
      ++q;
      const bool down = q != end && *q == '-';
      if (q != end && (*q == '+' || *q == '-')) ++q;
      int e = 0, e_digits = 0;
      for (; q != end && Digit(*q); ++q, ++e_digits) {
        if (e_digits == 3) return false;  // a long power (perhaps with leading zeros) is left to strtod
        e = e * 10 + (*q - '0');
      }
      exponent = down ? -e : e;
    }
    const int power = exponent - fraction;
    if (power < -22 || power > 22) return false;
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double d = static_cast<double>(m);  // exact: at most 15 digits
    d = power < 0 ? d / kTens[-power] : d * kTens[power];
    v->type_ = JsonValue::Type::kFloat;
    v->d_ = negative ? -d : d;
    return true;
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool Hex4(const char* at, uint32_t* out) const {
    if (end_ - at < 4) return false;
    uint32_t x = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = Hex(at[i]);
      if (h < 0) return false;
      x = x << 4 | static_cast<uint32_t>(h);
    }
    *out = x;
    return true;
  }

  // The length of a well-formed UTF-8 sequence at `s` that starts with a byte of 0x80 or more, or 0.
  size_t Utf8Length(const unsigned char* s) const {
    const auto left = static_cast<size_t>(reinterpret_cast<const unsigned char*>(end_) - s);
    auto in = [&](size_t i, unsigned lo, unsigned hi) { return i < left && s[i] >= lo && s[i] <= hi; };
    const unsigned c = s[0];
    if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
      return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
  }

  // A string at p_ (on its opening quote). Without escapes it is a view into the text; with them, a
  // copy in the arena.
  bool ReadString(std::string_view* out) {
    const char* start = ++p_;
    const char* q = start;
    bool escaped = false;
    for (;;) {
      // (The text ends in a NUL, which is not plain.)
      while (kPlain[static_cast<unsigned char>(*q)]) ++q;
      if (q == end_) return false;
      const auto c = static_cast<unsigned char>(*q);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c == '\\') {
        escaped = true;
        if (end_ - q < 2) return false;
        q += 2;
        continue;
      }
      if (c >= 0x80) {
        const size_t n = Utf8Length(reinterpret_cast<const unsigned char*>(q));
        if (n == 0) return false;
        q += n;
        continue;
      }
      ++q;
    }
    p_ = q + 1;
    if (!escaped) {
      *out = std::string_view(start, static_cast<size_t>(q - start));
      return true;
    }
    scratch_.clear();
    for (const char* r = start; r != q;) {
      if (*r != '\\') {
        scratch_ += *r++;
        continue;
      }
      const char e = r[1];
      r += 2;
      switch (e) {
        case '"':
        case '\\':
        case '/':
          scratch_ += e;
          break;
        case 'b':
          scratch_ += '\b';
          break;
        case 'f':
          scratch_ += '\f';
          break;
        case 'n':
          scratch_ += '\n';
          break;
        case 'r':
          scratch_ += '\r';
          break;
        case 't':
          scratch_ += '\t';
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(r, &cp)) return false;
          r += 4;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (q - r < 6 || r[0] != '\\' || r[1] != 'u' || !Hex4(r + 2, &low) || low < 0xDC00 ||
                low > 0xDFFF)
              return false;
            r += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(cp);
          break;
        }
        default:
          return false;
      }
    }
    *out = arena_.String(scratch_).string_view();
    return true;
  }

  void AppendUtf8(uint32_t cp) {
    if (cp < 0x80) {
      scratch_ += static_cast<char>(cp);
    } else if (cp < 0x800) {
      scratch_ += static_cast<char>(0xC0 | (cp >> 6));
      scratch_ += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      scratch_ += static_cast<char>(0xE0 | (cp >> 12));
      scratch_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      scratch_ += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      scratch_ += static_cast<char>(0xF0 | (cp >> 18));
      scratch_ += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      scratch_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      scratch_ += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  const char* p_;
  const char* end_;
  int max_depth_;
  JsonArena& arena_;
  bool in_place_;
  std::vector<JsonValue> values_;
  std::vector<std::string_view> keys_;
  std::vector<JsonValue::Member> members_;
  std::string scratch_;
  std::vector<Open> open_;  // the arrays and objects open where the reader stands
  bool started_ = false;
};

namespace {

JsonDocument ReadDocument(std::string_view text, const JsonReadOptions& options, bool in_place) {
  JsonDocument doc;
  {
    JsonParser parser(text, options.max_depth, doc.arena, in_place);
    if (parser.Parse(&doc.root)) return doc;
  }
  // Not plainly valid: nlohmann's reader says why (or, for a repeated key that is only warned about,
  // gives the value it keeps).
  JsonDocument slow;
  slow.root = slow.arena.From(ReadJson(text, options));
  return slow;
}

}  // namespace

JsonDocument ReadJsonDocument(std::string_view text, const JsonReadOptions& options) {
  return ReadDocument(text, options, false);
}

JsonDocument ReadJsonDocumentInPlace(const std::string& text, const JsonReadOptions& options) {
  return ReadDocument(text, options, true);  // a std::string's text is NUL-ended
}

JsonSliceReader::JsonSliceReader(const std::string& text, const JsonReadOptions& options)
    : doc_(std::make_unique<JsonDocument>()),
      parser_(std::make_unique<JsonParser>(text, options.max_depth, doc_->arena, true)) {}

JsonSliceReader::~JsonSliceReader() = default;

JsonSliceReader::State JsonSliceReader::Read(size_t bytes) {
  if (state_ != State::kReading) return state_;
  state_ = parser_->Run(&doc_->root, bytes);
  if (state_ != State::kReading) parser_.reset();
  return state_;
}

JsonDocument JsonSliceReader::Take() {
  ENGINE_CHECK(state_ == State::kDone, "a document taken before it is read");
  JsonDocument doc = std::move(*doc_);
  doc_.reset();
  return doc;
}

}  // namespace engine
