#pragma once
// A read-only JSON document for the scene loader: the values of one text in one arena, objects with
// their members in key order (as nlohmann's objects keep them), read with the same calls as nlohmann's
// values. ReadJsonDocument reads it straight from the text and refuses what ReadJson refuses, with the
// same errors: whatever its own pass does not take as plainly valid is read again by ReadJson, which
// gives the error (or, for a repeated key with `on_duplicate` set, the value to keep).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/json_read.h"

namespace engine {

class JsonArena;

/// One value of a document: a small handle into the arena that holds the document (copy it freely while
/// the document lives).
class JsonValue {
 public:
  struct Member;
  enum class Type : uint8_t { kNull, kObject, kArray, kString, kBoolean, kInteger, kUnsigned, kFloat };

  JsonValue() = default;
  /// An empty object, living for ever.
  static JsonValue EmptyObject();

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::kNull; }
  bool is_object() const { return type_ == Type::kObject; }
  bool is_array() const { return type_ == Type::kArray; }
  bool is_string() const { return type_ == Type::kString; }
  bool is_boolean() const { return type_ == Type::kBoolean; }
  bool is_number() const { return type_ >= Type::kInteger; }
  bool is_number_integer() const { return type_ == Type::kInteger || type_ == Type::kUnsigned; }
  bool is_number_unsigned() const { return type_ == Type::kUnsigned; }
  /// nlohmann's names: "null", "object", "array", "string", "boolean", "number".
  const char* type_name() const;

  /// Members of an object, elements of an array; 0 for null, 1 for any other value.
  size_t size() const;
  bool empty() const { return size() == 0; }
  bool contains(std::string_view key) const;
  /// The member `key` of an object; a null value when there is none.
  const JsonValue& operator[](std::string_view key) const;
  /// Element `i` of an array; a null value past its end.
  const JsonValue& operator[](size_t i) const;
  /// The elements of an array (none for any other value).
  const JsonValue* begin() const { return type_ == Type::kArray ? elements_ : nullptr; }
  const JsonValue* end() const { return type_ == Type::kArray ? elements_ + size_ : nullptr; }
  /// The members of an object in key order (none for any other value).
  std::span<const Member> items() const;

  /// The value as bool, std::string, double, int64_t or uint64_t, converted as nlohmann converts numbers.
  template <class T>
  T get() const;
  std::string_view string_view() const { return type_ == Type::kString ? std::string_view(s_, size_) : ""; }
  /// The value written as nlohmann's dump() writes it.
  std::string dump() const;

 private:
  friend class JsonArena;
  friend class JsonParser;
  const JsonValue& Find(std::string_view key) const;
  /// One bit per (key length, first letter) class of an object's keys: most misses end at this mask.
  static uint16_t KeyBit(std::string_view key) {
    return static_cast<uint16_t>(
        1u << ((key.size() * 7 + (key.empty() ? 0 : static_cast<unsigned char>(key[0]))) & 15));
  }
  Type type_ = Type::kNull;
  uint16_t keys_ = 0;  // objects: the KeyBit of every key
  uint32_t size_ = 0;  // string length, members, elements
  union {
    bool b_;
    int64_t i_;
    uint64_t u_;
    double d_ = 0;
    const char* s_;
    const JsonValue* elements_;
    const Member* members_;
  };
};

struct JsonValue::Member {
  std::string_view key;
  JsonValue value;
};

inline std::span<const JsonValue::Member> JsonValue::items() const {
  if (type_ != Type::kObject) return {};
  return {members_, size_};
}

template <class T>
T JsonValue::get() const {
  if constexpr (std::is_same_v<T, bool>) {
    return type_ == Type::kBoolean && b_;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return std::string(string_view());
  } else {
    static_assert(std::is_arithmetic_v<T>);
    switch (type_) {
      case Type::kInteger:
        return static_cast<T>(i_);
      case Type::kUnsigned:
        return static_cast<T>(u_);
      case Type::kFloat:
        return static_cast<T>(d_);
      case Type::kBoolean:
        return static_cast<T>(b_);
      default:
        return T{};
    }
  }
}

/// Where a document's values live: blocks that are freed together (the usual blocks are kept for the
/// thread's next documents, a few at most, so that a scene's load reads into memory already in use).
class JsonArena {
 public:
  JsonArena() = default;
  ~JsonArena();
  JsonArena(JsonArena&& other) noexcept;
  JsonArena& operator=(JsonArena&& other) noexcept;

  void* Allocate(size_t bytes, size_t align);
  /// A string value holding a copy of `s`.
  JsonValue String(std::string_view s);
  /// An array value of copies of `elements`.
  JsonValue Array(std::span<const JsonValue> elements);
  /// An object value of copies of `members` (keys unique), put in key order; keys are copied too unless
  /// they already live in this arena's documents (`keys_live`).
  JsonValue Object(std::span<const JsonValue::Member> members, bool keys_live);
  /// A copy of an nlohmann value.
  JsonValue From(const nlohmann::json& v);

 private:
  struct Block {
    std::byte* data;
    size_t size;
  };
  void Release();
  std::vector<Block> blocks_;
  size_t used_ = 0, capacity_ = 0;
};

/// A parsed text with the arena its values live in.
struct JsonDocument {
  JsonArena arena;
  JsonValue root;
};

/// Parses `text` whole, as ReadJson does: the same values, the same refusals. Throws JsonReadError.
JsonDocument ReadJsonDocument(std::string_view text, const JsonReadOptions& options = {});
/// The same, with the document's strings pointing into `text` (not copied), which must outlive the
/// document unchanged.
JsonDocument ReadJsonDocumentInPlace(const std::string& text, const JsonReadOptions& options = {});

class JsonParser;

/// ReadJsonDocumentInPlace a slice at a time: each Read takes about `bytes` more of the text, and the
/// document it gives at the end is the one read whole gives. A text that is not plainly valid JSON (the
/// whole read would have nlohmann's reader say why, or warn) ends it as failed, with no document.
class JsonSliceReader {
 public:
  enum class State { kReading, kDone, kFailed };
  /// `text` (NUL-ended, as a std::string is) must outlive the reader and the document, unchanged.
  explicit JsonSliceReader(const std::string& text, const JsonReadOptions& options = {});
  ~JsonSliceReader();
  JsonSliceReader(const JsonSliceReader&) = delete;
  JsonSliceReader& operator=(const JsonSliceReader&) = delete;

  State Read(size_t bytes);
  State state() const { return state_; }
  /// The document, once done (then the reader holds nothing).
  JsonDocument Take();

 private:
  std::unique_ptr<JsonDocument> doc_;  // where the parser builds (it holds the arena by reference)
  std::unique_ptr<JsonParser> parser_;
  State state_ = State::kReading;
};

}  // namespace engine
