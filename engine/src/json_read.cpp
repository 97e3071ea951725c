/*
 * Turns JSON text into a nlohmann document, with problems thrown as JsonReadError. ReadJson feeds
 * the text to a SAX parser whose events drive a Builder: opening a container stores it in its
 * parent and pushes it on the stack, a key makes the slot that the next value fills, and closing
 * pops. A repeated key ends the read only when no on_duplicate handler is set.
 */
#include "engine/json_read.h"

#include <vector>

namespace engine {

using nlohmann::json;

namespace {

// Builds the document as nlohmann's own reader does, while it keeps the nesting depth and, for each
// open object, the key being read (to name the place of a problem).
class Builder final : public nlohmann::json_sax<json> {
 public:
  explicit Builder(const JsonReadOptions& options) : options_(options) {}

  json Take() { return std::move(root_); }

  bool null() override { return Put(nullptr); }
  bool boolean(bool v) override { return Put(v); }
  bool number_integer(number_integer_t v) override { return Put(v); }
  bool number_unsigned(number_unsigned_t v) override { return Put(v); }
  bool number_float(number_float_t v, const string_t&) override { return Put(v); }
  bool string(string_t& v) override { return Put(std::move(v)); }
  bool binary(binary_t& v) override { return Put(json::binary(std::move(v))); }

  bool start_object(std::size_t) override { return Open(json::value_t::object); }
  bool start_array(std::size_t) override { return Open(json::value_t::array); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  bool key(string_t& k) override {
    auto& object = stack_.back().value->get_ref<json::object_t&>();
    // The key goes in with a null value; the value's own event then writes over it through
    // element_.
    auto [it, inserted] = object.try_emplace(k);
    stack_.back().key = nullptr;  // the place of a repeated key is its object
    if (!inserted) {
      std::string what = Place() + "the key " + Quoted(k) + " appears twice";
      if (!options_.on_duplicate) throw JsonReadError(what);
      options_.on_duplicate(what + "; the last value is kept");
      it->second = nullptr;
    }
    // Members are map nodes, so both addresses hold while more keys are added.
    stack_.back().key = &it->first;
    element_ = &it->second;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    throw JsonReadError("not valid JSON: " + Printable(e.what()));
  }

 private:
  struct Level {
    // Stays valid while the level is open: only the innermost container grows, so an array cannot
    // reallocate under an open child.
    json* value;
    const std::string* key = nullptr;  // objects: the key being read
  };

  template <class V>
  json* Place(V&& v) {
    if (stack_.empty()) {
      root_ = json(std::forward<V>(v));
      return &root_;
    }
    json* top = stack_.back().value;
    if (top->is_array()) {
      top->get_ref<json::array_t&>().emplace_back(std::forward<V>(v));
      return &top->back();
    }
    *element_ = json(std::forward<V>(v));
    return element_;
  }
  template <class V>
  bool Put(V&& v) {
    Place(std::forward<V>(v));
    return true;
  }
  bool Open(json::value_t type) {
    // Scalars do not count: with max_depth 2, [[1]] passes and the third bracket of [[[ throws.
    if (static_cast<int>(stack_.size()) >= options_.max_depth)
      throw JsonReadError(Place() + "nested deeper than " + std::to_string(options_.max_depth) + " levels");
    stack_.push_back({Place(type)});
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }

  // Where the reader is, as "objects[2].sprite: " ("" at the top).
  std::string Place() const {
    std::string at;
    for (const Level& l : stack_) {
      if (at.size() > 120) {
        at += "...";
        break;
      }
      if (l.value->is_array()) {
        if (!l.value->empty()) {
          at += '[';
          // An element is stored before its own level is pushed, so with three stored the open one
          // is [2].
          at += std::to_string(l.value->size() - 1);
          at += ']';
        }
      } else if (l.key) {
        if (!at.empty()) at += '.';
        at += Printable(*l.key, 40);
      }
    }
    return at.empty() ? "" : at + ": ";
  }

  const JsonReadOptions& options_;
  json root_;
  std::vector<Level> stack_;
  // Good for one value after key(); a nested object moves it, but the outer object's next key sets
  // it again.
  json* element_ = nullptr;
};

}  // namespace

json ReadJson(std::string_view text, const JsonReadOptions& options) {
  Builder builder(options);
  // The result can be ignored, as the handlers return true or throw.
  json::sax_parse(text.begin(), text.end(), &builder);
  return builder.Take();
}

}  // namespace engine
