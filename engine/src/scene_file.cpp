#include "engine/scene_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory_resource>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/animator.h"
#include "engine/asset_path.h"
#include "engine/audio.h"
#include "engine/behaviour.h"
#include "engine/engine.h"
#include "engine/file_text.h"
#include "engine/json_read.h"
#include "engine/json_value.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace engine {

// The loader reads its files as JsonValue documents (values in key order, as nlohmann keeps them).
using json = JsonValue;

namespace {

// The range of a number field.
struct Range {
  double lo, hi;
};
// Any position, size, angle or speed in a scene: far past the screens' few thousand pixels, and far
// inside float's range so that sums and products of such numbers stay finite.
constexpr Range kAnyNumber{-1e6, 1e6};
constexpr Range kAnyInteger{-1e6, 1e6};
constexpr Range kUnit{0, 1};            // colour channels, volumes, fill amounts
constexpr Range kSize{0, 1e6};          // sizes and radii
constexpr Range kSeconds{0, 86400};     // durations, delays, lifetimes: up to a day
constexpr Range kRate{0, 10000};        // particles a second
constexpr Range kCount{0, 10000};       // particles at once, bursts, jumps
constexpr Range kColliderSize{0, 1e4};  // world units: the physics stays sound well inside this

std::string Shown(double d) {
  std::ostringstream s;
  s << d;
  return s.str();
}

// Whether `key` is among `names` (short words: compared in place, without a call per word).
template <class Names>
bool OneOf(const Names& names, std::string_view key) {
  for (std::string_view n : names) {
    if (n.size() != key.size()) continue;
    size_t i = 0;
    while (i < n.size() && n[i] == key[i]) ++i;
    if (i == n.size()) return true;
  }
  return false;
}

// The place of `key` in `keys`, found while compiling (a key that is not there does not compile).
template <size_t N>
consteval size_t Slot(const std::string_view (&keys)[N], std::string_view key) {
  for (size_t i = 0; i < N; ++i)
    if (keys[i] == key) return i;
  throw "no such key";
}

// A field's name as an error shows it ("tweens[2].duration"), held as up to four pieces and written
// out only for an error, so that reading a well-formed field builds no string.
class FieldName {
 public:
  FieldName(const std::string& s) : parts_{s} {}  // NOLINT: a name converts implicitly
  FieldName(const char* s) : parts_{s} {}         // NOLINT
  FieldName(std::string_view a, std::string_view b, std::string_view c = {}, std::string_view d = {})
      : parts_{a, b, c, d} {}
  /// This name with `last` written after it (the names that take one have three pieces at most).
  FieldName With(std::string_view last) const {
    FieldName n = *this;
    n.parts_[3] = last;
    return n;
  }
  std::string str() const {
    std::string s;
    for (std::string_view p : parts_) s += p;
    return s;
  }

 private:
  std::string_view parts_[4];
};

// Reads one scene file. Every error names the file, the object (by path) and the field.
class Reader {
 public:
  Reader(Engine& engine, Scene& scene, std::string file)
      : engine_(engine), scene_(scene), file_(std::move(file)) {
    const size_t slash = file_.find_last_of('/');
    folder_ = slash == std::string::npos ? "" : file_.substr(0, slash + 1);
  }

  void Read(const json& root) {
    if (!root.is_object()) Fail("", "", "the file must hold one JSON object");
    for (auto& [k, v] : root.items())
      if (k != "objects" && k != "controller" && k != "comment") Fail("", std::string(k), "unknown field");
    if (!root.contains("objects") || !root["objects"].is_array())
      Fail("", "objects", "expected an array of objects");
    for (const json& o : root["objects"]) ReadObject(o, nullptr, 0, Origin{});
    if (root.contains("controller")) {
      if (!root["controller"].is_string()) Fail("", "controller", "expected an object name or path");
      controller_ = Resolve(root["controller"].get<std::string>(), nullptr, "", "controller");
    }
    for (auto& p : pending_buttons_) WireButton(p);
    for (auto& p : pending_behaviours_) BindFields(p);
  }

 private:
  // One prefab file a list of objects lies inside, and the one that file lies inside in turn. Its
  // strings live in the loader's maps of names (`normal_`, `resolved_`) for the whole load.
  struct PrefabLink {
    const std::string* shown;     // as shown in errors: "prefabs/tooth.json"
    const std::string* resolved;  // the file itself, to tell when one holds itself
    const PrefabLink* outer;      // null for a prefab named by the scene file itself
  };
  // Where a list of objects was written: the folder its prefab paths are relative to (relative to
  // the scene file's folder), and the prefab files it lies inside, innermost first (none: the scene
  // file).
  struct Origin {
    std::string_view folder;
    const PrefabLink* link = nullptr;
    const std::string* prefab() const { return link ? link->shown : nullptr; }
  };
  struct PendingBehaviour {
    Behaviour* behaviour;
    std::string object_path;
    std::string where;  // "behaviours[0]"
    json fields;
  };
  struct PendingButton {
    GameObject* object;
    json def;
  };

  [[noreturn]] void Fail(const std::string& object, FieldName field_name, const std::string& what) const {
    const std::string field = field_name.str();
    std::string msg = file_ + ":";
    if (!object.empty()) {
      msg += " object " + Quoted(object);
      // The last note of that path holds (a note made later for the same path replaces an earlier).
      for (auto it = prefab_of_.rbegin(); it != prefab_of_.rend(); ++it)
        if (it->first == object) {
          if (it->second) msg += " (prefab " + Quoted(*it->second) + ")";
          break;
        }
      msg += ":";
    }
    if (!field.empty()) msg += " field " + Quoted(field) + ":";
    throw SceneFileError(msg + " " + what);
  }

  // ---- typed reads ----
  // Every number is checked against its field's range; a field without one of its own takes the bound
  // of any position, size or count in a scene.
  float Number(const json& v, const std::string& obj, FieldName field, Range r = kAnyNumber) const {
    if (!v.is_number()) Fail(obj, field, "expected a number, got " + std::string(v.type_name()));
    const double d = v.get<double>();
    if (!(d >= r.lo && d <= r.hi))
      Fail(obj, field, "expected a number from " + Shown(r.lo) + " to " + Shown(r.hi) + ", got " + v.dump());
    return static_cast<float>(d);
  }
  int Integer(const json& v, const std::string& obj, FieldName field, Range r = kAnyInteger) const {
    if (!v.is_number_integer()) Fail(obj, field, "expected an integer, got " + std::string(v.type_name()));
    const bool in = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(r.hi)
                                           : v.get<int64_t>() >= r.lo && v.get<int64_t>() <= r.hi;
    if (!in)
      Fail(obj, field,
           "expected an integer from " + Shown(r.lo) + " to " + Shown(r.hi) + ", got " + v.dump());
    return static_cast<int>(v.get<int64_t>());
  }
  // A number or a list of numbers, read as one number for a single-valued property.
  float NumberOr(const json& v, const std::string& obj, FieldName field, Range r = kAnyNumber) const {
    return v.is_boolean() ? (v.get<bool>() ? 1.f : 0.f) : Number(v, obj, field, r);
  }
  bool Bool(const json& v, const std::string& obj, FieldName field) const {
    if (!v.is_boolean()) Fail(obj, field, "expected true or false, got " + std::string(v.type_name()));
    return v.get<bool>();
  }
  std::string String(const json& v, const std::string& obj, FieldName field) const {
    if (!v.is_string()) Fail(obj, field, "expected a string, got " + std::string(v.type_name()));
    return v.get<std::string>();
  }
  // Up to four numbers read from a list.
  struct Floats {
    float v[4] = {};
    size_t n = 0;
    size_t size() const { return n; }
    float operator[](size_t i) const { return v[i]; }
  };
  Floats Numbers(const json& v, size_t min, size_t max, const std::string& obj, FieldName field,
                 Range r = kAnyNumber) const {
    if (!v.is_array() || v.size() < min || v.size() > max)
      Fail(obj, field,
           "expected an array of " + std::to_string(min) + (min == max ? "" : " to " + std::to_string(max)) +
               " numbers");
    Floats out;
    for (size_t i = 0; i < v.size(); ++i) {
      const json& e = v[i];
      // The element's name is written out only for its error.
      const double d = e.is_number() ? e.get<double>() : 0;
      if (!e.is_number() || !(d >= r.lo && d <= r.hi))
        Number(e, obj, field.str() + "[" + std::to_string(i) + "]", r);
      out.v[out.n++] = static_cast<float>(d);
    }
    return out;
  }
  Vec2 ReadVec2(const json& v, const std::string& obj, FieldName field, Range r = kAnyNumber) const {
    auto n = Numbers(v, 2, 2, obj, field, r);
    return {n[0], n[1]};
  }
  // [x, y] or [x, y, z]; z defaults to `z`.
  Vec3 ReadVec3(const json& v, const std::string& obj, FieldName field, float z = 0) const {
    auto n = Numbers(v, 2, 3, obj, field);
    return {n[0], n[1], n.size() > 2 ? n[2] : z};
  }
  Color ReadColor(const json& v, const std::string& obj, FieldName field) const {
    if (v.is_string()) {
      std::string s = v.get<std::string>();
      // Two hex digits (checked below before any is read), as an int, then a fraction of 255.
      auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
      auto hex = [&](size_t at) { return float(digit(s[at]) * 16 + digit(s[at + 1])) / 255.0f; };
      bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
      if (!ok) Fail(obj, field, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + Quoted(s));
      return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    }
    auto n = Numbers(v, 3, 4, obj, field, kUnit);
    return {n[0], n[1], n[2], n.size() > 3 ? n[3] : 1.0f};
  }
  void Keys(const json& def, const std::string& obj, FieldName field,
            std::initializer_list<std::string_view> allowed) const {
    if (!def.is_object()) Fail(obj, field, "expected an object");
    for (auto& [k, v] : def.items())
      if (!OneOf(allowed, k)) Fail(obj, field.str() + "." + std::string(k), "unknown field");
  }

  // The values of an object's keys by their places in `allowed` (null for a key not given), each key
  // looked at once; a key that is not allowed is refused as Keys refuses it.
  template <size_t N>
  std::array<const json*, N> Slots(const json& def, const std::string& obj, FieldName field,
                                   const std::string_view (&allowed)[N]) const {
    if (!def.is_object()) Fail(obj, field, "expected an object");
    std::array<const json*, N> at{};
    for (auto& [k, v] : def.items()) {
      size_t i = 0;
      while (i < N && allowed[i] != k) ++i;
      if (i == N) Fail(obj, field.str() + "." + std::string(k), "unknown field");
      at[i] = &v;
    }
    return at;
  }

  // ---- prefabs ----
  // {"prefab": "prefabs/exit_panel.json", ...}: the object of that file (relative to the file that
  // names it, never outside its folder), with the other keys given here in place of its own. A prefab
  // may name prefabs in its objects, and its whole object may itself be such an entry; one that would
  // contain itself is refused. Returns the object; `children` becomes the origin of its children list
  // (the file that wrote it), `prefab` the file the object itself comes from.
  json ExpandPrefab(const json& def, const Origin& origin, const std::string& where, Origin& children,
                    const std::string*& prefab) {
    const json& v = def["prefab"];
    if (!v.is_string() || v.string_view().empty()) Fail(where, "prefab", "expected a file name");
    const std::string_view rel = v.string_view();
    // A name checked and normalised once per load: an entry met again takes what it gave.
    // (A folder holds no control character: "\x01" parts it from the name.)
    std::string& named = named_;  // (its room is kept from one entry to the next)
    named.assign(origin.folder).append(1, '\x01').append(rel);
    auto normal = normal_.find(std::string_view(named));
    if (normal == normal_.end()) {
      if (!StaysInsideFolder(std::string(rel)))
        Fail(where, "prefab", Quoted(rel) + " must stay inside the folder of the file that names it");
      std::string shown =
          std::filesystem::path(std::string(origin.folder).append(rel)).lexically_normal().generic_string();
      normal = normal_.emplace(named, Named{std::move(shown), {}, nullptr}).first;
      Named& n = normal->second;
      n.path = folder_ + n.shown;
      // Each prefab path is resolved once per load (teeth name the same few prefabs many times) to
      // the file it names: its device and inode, which every name of one file shares (through links
      // too), by one look at the file; a name that leads to no file stands for itself.
      auto known = resolved_.find(n.path);
      if (known == resolved_.end()) {
        struct stat st {};
        std::string resolved = ::stat(n.path.c_str(), &st) == 0
                                   ? "\x01" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)
                                   : std::filesystem::path(n.path).lexically_normal().generic_string();
        known = resolved_.emplace(n.path, std::move(resolved)).first;
      }
      n.resolved = &known->second;
    }
    const std::string& shown = normal->second.shown;
    const std::string& path = normal->second.path;
    const std::string& resolved = *normal->second.resolved;
    const PrefabLink* outermost = nullptr;  // the outermost file of the chain that is this one
    for (const PrefabLink* l = origin.link; l; l = l->outer)
      if (*l->resolved == resolved) outermost = l;
    if (outermost) {
      std::vector<const std::string*> chain;  // from this file outwards
      for (const PrefabLink* l = origin.link;; l = l->outer) {
        chain.push_back(l->shown);
        if (l == outermost) break;
      }
      std::string cycle;
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) cycle += **it + " -> ";
      Fail(where, "prefab", Quoted(shown) + " would contain itself: " + cycle + shown);
    }
    auto cached = prefab_files_.find(resolved);
    if (cached == prefab_files_.end()) {
      // The engine keeps the document of each file it read: one read again with the same text takes it.
      SceneDocuments& documents = engine_.scene_documents();
      std::string& text = documents.reading();
      std::string why;
      if (!ReadFileText(path, &text, &why)) Fail(where, "prefab", "cannot read " + Quoted(path) + ": " + why);
      const JsonDocument* doc = nullptr;
      try {
        doc = &documents.Document(path, text);
      } catch (const JsonReadError& e) {
        Fail(where, "prefab", shown + ": " + e.what());
      }
      if (!doc->root.is_object()) Fail(where, "prefab", Quoted(path) + " must hold one JSON object");
      cached = prefab_files_.emplace(resolved, doc).first;
    }
    Origin inside;
    const size_t slash = shown.find_last_of('/');
    inside.folder =
        slash == std::string::npos ? std::string_view() : std::string_view(shown).substr(0, slash + 1);
    inside.link = &links_.emplace_back(PrefabLink{&shown, &resolved, origin.link});
    json object;
    children = inside;
    const json& file_object = cached->second->root;
    if (file_object.contains("prefab")) {
      object = ExpandPrefab(file_object, inside, where, children, prefab);
    } else {
      object = file_object;
      prefab = &shown;
    }
    // The keys given beside the entry replace the object's own (its values stay where they were read).
    std::vector<json::Member>& members = merging_;  // (the nested expansions are done by now)
    members.assign(object.items().begin(), object.items().end());
    for (auto& [k, val] : def.items()) {
      if (k == "prefab") continue;
      const auto& key = k;  // a lambda may not capture a structured binding (clang 14)
      auto same =
          std::find_if(members.begin(), members.end(), [&](const json::Member& m) { return m.key == key; });
      if (same != members.end())
        same->value = val;
      else
        members.push_back({k, val});
      if (k == "children") children = origin;
    }
    return merged_.Object(members, true);
  }

  // ---- objects ----
  // An object written in `origin` (its children list too, unless it is a prefab entry), below the
  // object whose path and a '/' are the first `parent_path` characters of `path_` (none for a root).
  // The object's own path is `path_` while it is read; its children's paths are written after it.
  void ReadObject(const json& def, GameObject* parent, size_t parent_path, const Origin& origin) {
    const json& named = def["name"];
    const std::string_view name = def.is_object() && named.is_string() ? named.string_view() : "?";
    path_.resize(parent_path);
    path_.append(name);
    const std::string& where = path_;
    if (origin.link) prefab_of_.emplace_back(Note(where), origin.prefab());
    if (!def.is_object()) Fail(where, "", "expected an object");
    if (def.contains("prefab")) {
      Origin children;
      const std::string* prefab = nullptr;
      json object = ExpandPrefab(def, origin, where, children, prefab);
      ReadPlainObject(object, parent, parent_path, children, prefab);
      return;
    }
    ReadPlainObject(def, parent, parent_path, origin, origin.prefab());
  }

  // An object that is no prefab entry; `prefab` is the prefab file it comes from (null for the scene
  // file), `children` the origin of its children list, `where` the path its entry was read at.
  void ReadPlainObject(const json& def, GameObject* parent, size_t parent_path, const Origin& children,
                       const std::string* prefab) {
    if (!def["name"].is_string() || def["name"].string_view().empty())
      Fail(path_.substr(0, parent_path) + "?", "name", "every object needs a non-empty name");
    std::string name = def["name"].get<std::string>();
    if (name.find('/') != std::string::npos) Fail(name, "name", "a name cannot hold '/'");
    if (parent ? parent->FindChild(name) != nullptr : HasRoot(name))
      Fail(path_.substr(0, parent_path) + name, "name", "two siblings share this name");
    std::string& path = path_;  // o.path(): the entry's path, unless a prefab renamed it
    if (std::string_view(path).substr(parent_path) != name) path.resize(parent_path), path.append(name);
    GameObject& o = scene_.Create(std::move(name), parent);
    if (!parent) root_names_.insert(o.name());
    if (prefab) prefab_of_.emplace_back(Note(path), prefab);
    static constexpr std::string_view kFields[] = {
        "name",    "tag",   "active", "position",   "rotation", "scale",    "sprite",    "image",
        "button",  "text",  "canvas", "camera",     "mask",     "collider", "rigidbody", "animator",
        "emitter", "sound", "tweens", "behaviours", "children", "comment"};
    // One look at each key: its value by the key's place in kFields.
    const json* at[std::size(kFields)] = {};
    for (auto& [k, v] : def.items()) {
      size_t i = 0;
      while (i < std::size(kFields) && kFields[i] != k) ++i;
      if (i == std::size(kFields)) Fail(path, std::string(k), "unknown field");
      at[i] = &v;
    }
    auto slot = [](std::string_view key) consteval {
      size_t i = 0;
      while (kFields[i] != key) ++i;
      return i;
    };

    if (at[slot("tag")]) {
      std::string tag = String(*at[slot("tag")], path, "tag");
      if (!engine_.registry().HasTag(tag)) Fail(path, "tag", "unknown tag " + Quoted(tag));
      o.set_tag(std::move(tag));
    }
    if (at[slot("active")]) o.SetActive(Bool(*at[slot("active")], path, "active"));
    if (at[slot("position")]) o.local_position = ReadVec3(*at[slot("position")], path, "position");
    if (at[slot("rotation")]) {
      const json& r = *at[slot("rotation")];
      o.local_rotation =
          r.is_number() ? Vec3{0, 0, Number(r, path, "rotation")} : ReadVec3(r, path, "rotation");
    }
    if (at[slot("scale")]) {
      const json& s = *at[slot("scale")];
      if (s.is_number()) {
        float k = Number(s, path, "scale");
        o.local_scale = {k, k, 1};
      } else {
        o.local_scale = ReadVec3(s, path, "scale", 1);
      }
    }
    if (at[slot("sprite")]) ReadSprite(o, *at[slot("sprite")], path);
    if (at[slot("image")]) ReadImage(o, *at[slot("image")], path);
    if (at[slot("button")]) {
      Keys(*at[slot("button")], path, "button", {"operation", "target", "pressable", "calls"});
      if (!o.image() && !at[slot("collider")])
        Fail(path, "button", "a button needs a UI image or a collider on its object to be pressed");
      pending_buttons_.push_back({&o, *at[slot("button")]});
    }
    if (at[slot("text")]) ReadText(o, *at[slot("text")], path);
    if (at[slot("canvas")]) {
      const json& c = *at[slot("canvas")];
      Keys(c, path, "canvas", {"reference", "match", "order"});
      Canvas cv;
      if (c.contains("reference")) cv.reference = ReadVec2(c["reference"], path, "canvas.reference");
      if (c.contains("match")) cv.match_width_or_height = Number(c["match"], path, "canvas.match");
      if (c.contains("order")) cv.sorting_order = Integer(c["order"], path, "canvas.order");
      o.AddCanvas(std::move(cv));
    }
    if (at[slot("camera")]) {
      const json& c = *at[slot("camera")];
      Keys(c, path, "camera", {"orthographic", "size", "fov", "background"});
      Camera cam;
      if (c.contains("orthographic")) cam.orthographic = Bool(c["orthographic"], path, "camera.orthographic");
      if (c.contains("size")) cam.orthographic_size = Number(c["size"], path, "camera.size", kSize);
      if (c.contains("fov")) cam.field_of_view = Number(c["fov"], path, "camera.fov", {0, 180});
      if (c.contains("background")) cam.background = ReadColor(c["background"], path, "camera.background");
      o.AddCamera(std::move(cam));
    }
    if (at[slot("mask")]) {
      const json& m = *at[slot("mask")];
      Keys(m, path, "mask", {"image", "size", "enabled"});
      SpriteMask mk;
      if (m.contains("image")) mk.image = String(m["image"], path, "mask.image");
      if (m.contains("size")) mk.size = ReadVec2(m["size"], path, "mask.size", kSize);
      if (m.contains("enabled")) mk.enabled = Bool(m["enabled"], path, "mask.enabled");
      o.AddMask(std::move(mk));
    }
    if (at[slot("collider")]) ReadCollider(o, *at[slot("collider")], path);
    if (at[slot("rigidbody")]) {
      const json& r = *at[slot("rigidbody")];
      Keys(r, path, "rigidbody", {"type", "gravity_scale"});
      RigidBody rb;
      if (r.contains("type")) {
        std::string t = String(r["type"], path, "rigidbody.type");
        if (t == "dynamic")
          rb.type = BodyType::kDynamic;
        else if (t == "kinematic")
          rb.type = BodyType::kKinematic;
        else if (t == "static")
          rb.type = BodyType::kStatic;
        else
          Fail(path, "rigidbody.type", "expected \"dynamic\", \"kinematic\" or \"static\", got " + Quoted(t));
      }
      if (r.contains("gravity_scale"))
        rb.gravity_scale = Number(r["gravity_scale"], path, "rigidbody.gravity_scale");
      o.AddRigidBody(std::move(rb));
    }
    if (at[slot("animator")]) ReadAnimator(o, *at[slot("animator")], path);
    if (at[slot("emitter")]) ReadEmitter(o, *at[slot("emitter")], path);
    if (at[slot("sound")]) ReadSound(o, *at[slot("sound")], path);
    if (at[slot("tweens")]) ReadTweens(o, *at[slot("tweens")], path);
    if (at[slot("behaviours")]) {
      const json& list = *at[slot("behaviours")];
      if (!list.is_array()) Fail(path, "behaviours", "expected an array");
      for (size_t i = 0; i < list.size(); ++i)
        ReadBehaviour(o, list[i], path, "behaviours[" + std::to_string(i) + "]");
    }
    if (at[slot("children")]) {
      if (!at[slot("children")]->is_array()) Fail(path, "children", "expected an array of objects");
      path.push_back('/');  // the path the children's paths start with (the last use of this one)
      const size_t children_path = path.size();
      o.ReserveChildren(at[slot("children")]->size());
      for (const json& c : *at[slot("children")]) ReadObject(c, &o, children_path, children);
    }
  }

  bool HasRoot(const std::string& name) const {
    // The loader makes every root of the scene it builds: the roots' names are its own.
    return root_names_.count(name) != 0;
  }

  void ReadSprite(GameObject& o, const json& s, const std::string& path) {
    static constexpr std::string_view kKeys[] = {"image", "size", "color", "order", "mask", "enabled"};
    const auto at = Slots(s, path, "sprite", kKeys);
    Sprite sp;
    if (at[Slot(kKeys, "image")]) sp.image = String(*at[Slot(kKeys, "image")], path, "sprite.image");
    if (at[Slot(kKeys, "size")]) sp.size = ReadVec2(*at[Slot(kKeys, "size")], path, "sprite.size", kSize);
    if (at[Slot(kKeys, "color")]) sp.color = ReadColor(*at[Slot(kKeys, "color")], path, "sprite.color");
    if (at[Slot(kKeys, "order")]) sp.sorting_order = Integer(*at[Slot(kKeys, "order")], path, "sprite.order");
    if (at[Slot(kKeys, "enabled")]) sp.enabled = Bool(*at[Slot(kKeys, "enabled")], path, "sprite.enabled");
    if (at[Slot(kKeys, "mask")]) {
      std::string m = String(*at[Slot(kKeys, "mask")], path, "sprite.mask");
      if (m == "none")
        sp.mask_interaction = MaskInteraction::kNone;
      else if (m == "inside")
        sp.mask_interaction = MaskInteraction::kVisibleInsideMask;
      else if (m == "outside")
        sp.mask_interaction = MaskInteraction::kVisibleOutsideMask;
      else
        Fail(path, "sprite.mask", "expected \"none\", \"inside\" or \"outside\", got " + Quoted(m));
    }
    o.AddSprite(std::move(sp));
  }

  void ReadImage(GameObject& o, const json& s, const std::string& path) {
    static constexpr std::string_view kKeys[] = {"image",       "size",        "color",   "fill",
                                                 "fill_method", "fill_origin", "raycast", "enabled"};
    const auto at = Slots(s, path, "image", kKeys);
    UIImage im;
    if (at[Slot(kKeys, "image")]) im.image = String(*at[Slot(kKeys, "image")], path, "image.image");
    if (at[Slot(kKeys, "size")]) im.size = ReadVec2(*at[Slot(kKeys, "size")], path, "image.size", kSize);
    if (at[Slot(kKeys, "color")]) im.color = ReadColor(*at[Slot(kKeys, "color")], path, "image.color");
    if (at[Slot(kKeys, "fill")]) im.fill_amount = Number(*at[Slot(kKeys, "fill")], path, "image.fill", kUnit);
    if (at[Slot(kKeys, "fill_origin")])
      im.fill_origin = Integer(*at[Slot(kKeys, "fill_origin")], path, "image.fill_origin", {0, 3});
    if (at[Slot(kKeys, "raycast")])
      im.raycast_target = Bool(*at[Slot(kKeys, "raycast")], path, "image.raycast");
    if (at[Slot(kKeys, "enabled")]) im.enabled = Bool(*at[Slot(kKeys, "enabled")], path, "image.enabled");
    if (at[Slot(kKeys, "fill_method")]) {
      std::string m = String(*at[Slot(kKeys, "fill_method")], path, "image.fill_method");
      if (m == "none")
        im.fill_method = FillMethod::kNone;
      else if (m == "horizontal")
        im.fill_method = FillMethod::kHorizontal;
      else if (m == "vertical")
        im.fill_method = FillMethod::kVertical;
      else if (m == "radial")
        im.fill_method = FillMethod::kRadial360;
      else
        Fail(path, "image.fill_method",
             "expected \"none\", \"horizontal\", \"vertical\" or \"radial\", got " + Quoted(m));
    }
    o.AddImage(std::move(im));
  }

  void ReadText(GameObject& o, const json& s, const std::string& path) {
    static constexpr std::string_view kKeys[] = {"text", "size", "color", "enabled"};
    const auto at = Slots(s, path, "text", kKeys);
    Text t;
    if (at[Slot(kKeys, "text")]) t.text = String(*at[Slot(kKeys, "text")], path, "text.text");
    if (at[Slot(kKeys, "size")]) t.font_size = Number(*at[Slot(kKeys, "size")], path, "text.size", kSize);
    if (at[Slot(kKeys, "color")]) t.color = ReadColor(*at[Slot(kKeys, "color")], path, "text.color");
    if (at[Slot(kKeys, "enabled")]) t.enabled = Bool(*at[Slot(kKeys, "enabled")], path, "text.enabled");
    o.AddText(std::move(t));
  }

  void ReadCollider(GameObject& o, const json& s, const std::string& path) {
    static constexpr std::string_view kKeys[] = {"shape", "size", "radius", "offset", "trigger", "enabled"};
    const auto at = Slots(s, path, "collider", kKeys);
    Collider2D c;
    std::string shape =
        at[Slot(kKeys, "shape")] ? String(*at[Slot(kKeys, "shape")], path, "collider.shape") : "box";
    if (shape == "box")
      c.shape = ColliderShape::kBox;
    else if (shape == "circle")
      c.shape = ColliderShape::kCircle;
    else
      Fail(path, "collider.shape", "expected \"box\" or \"circle\", got " + Quoted(shape));
    if (at[Slot(kKeys, "size")])
      c.size = ReadVec2(*at[Slot(kKeys, "size")], path, "collider.size", kColliderSize);
    if (at[Slot(kKeys, "radius")])
      c.radius = Number(*at[Slot(kKeys, "radius")], path, "collider.radius", kColliderSize);
    if (at[Slot(kKeys, "offset")])
      c.offset = ReadVec2(*at[Slot(kKeys, "offset")], path, "collider.offset",
                          {-kColliderSize.hi, kColliderSize.hi});
    if (at[Slot(kKeys, "trigger")])
      c.is_trigger = Bool(*at[Slot(kKeys, "trigger")], path, "collider.trigger");
    if (at[Slot(kKeys, "enabled")]) c.enabled = Bool(*at[Slot(kKeys, "enabled")], path, "collider.enabled");
    o.AddCollider(std::move(c));
  }

  static std::optional<AnimProperty> AnimPropertyOf(const std::string& s) {
    if (s == "position") return AnimProperty::kLocalPosition;
    if (s == "rotation") return AnimProperty::kLocalRotation;
    if (s == "scale") return AnimProperty::kLocalScale;
    if (s == "color") return AnimProperty::kColor;
    if (s == "alpha") return AnimProperty::kAlpha;
    if (s == "active") return AnimProperty::kActive;
    if (s == "sprite") return AnimProperty::kSprite;
    return std::nullopt;
  }

  void ReadAnimator(GameObject& o, const json& s, const std::string& path) {
    Keys(s, path, "animator", {"enabled", "default", "speed", "states"});
    Animator& a = o.AddAnimator();
    if (s.contains("enabled")) a.SetEnabled(Bool(s["enabled"], path, "animator.enabled"));
    if (s.contains("speed")) a.speed = Number(s["speed"], path, "animator.speed");
    if (s.contains("states")) {
      const json& states = s["states"];
      if (!states.is_array()) Fail(path, "animator.states", "expected an array");
      for (size_t i = 0; i < states.size(); ++i) {
        std::string f = "animator.states[" + std::to_string(i) + "]";
        const json& st = states[i];
        Keys(st, path, f, {"name", "loop", "length", "tracks"});
        AnimState state;
        if (!st.contains("name")) Fail(path, FieldName(f, ".name"), "every state needs a name");
        state.name = String(st["name"], path, FieldName(f, ".name"));
        if (a.FindState(state.name))
          Fail(path, FieldName(f, ".name"), "two states named " + Quoted(state.name));
        if (st.contains("loop")) state.loop = Bool(st["loop"], path, FieldName(f, ".loop"));
        if (st.contains("length"))
          state.length = Number(st["length"], path, FieldName(f, ".length"), kSeconds);
        if (st.contains("tracks")) {
          if (!st["tracks"].is_array()) Fail(path, FieldName(f, ".tracks"), "expected an array");
          for (size_t j = 0; j < st["tracks"].size(); ++j)
            state.tracks.push_back(
                ReadTrack(o, st["tracks"][j], path, f + ".tracks[" + std::to_string(j) + "]"));
        }
        a.AddState(std::move(state));
      }
    }
    if (s.contains("default")) {
      a.default_state = String(s["default"], path, "animator.default");
      if (!a.FindState(a.default_state))
        Fail(path, "animator.default", "no state named " + Quoted(a.default_state));
    }
  }

  // An animation key read without writing out its fields' names: true when every check of the full read
  // in ReadTrack passes, with `frame` as that read makes it; false sends the key through the full read,
  // which names what is wrong. (A room holds thousands of keys.)
  static bool PlainKey(const json& key, AnimProperty p, size_t width, float last, Keyframe& frame) {
    if (!key.is_object()) return false;
    for (auto& [k, v] : key.items())
      if (k != "t" && k != "v" && k != "sprite") return false;
    const json& t = key["t"];
    if (!t.is_number()) return false;
    const double time = t.get<double>();
    if (!(time >= kSeconds.lo && time <= kSeconds.hi)) return false;
    frame.time = static_cast<float>(time);
    if (frame.time < last) return false;
    if (p == AnimProperty::kSprite) {
      const json& sprite = key["sprite"];
      if (!sprite.is_string()) return false;
      frame.sprite = sprite.get<std::string>();
      return true;
    }
    auto number = [](const json& v, float& out) {
      if (!v.is_number()) return false;
      const double d = v.get<double>();
      if (!(d >= kAnyNumber.lo && d <= kAnyNumber.hi)) return false;
      out = static_cast<float>(d);
      return true;
    };
    const json& v = key["v"];
    if (v.is_boolean()) {
      if (width != 1) return false;
      frame.value[0] = v.get<bool>() ? 1.f : 0.f;
      return true;
    }
    if (v.is_number()) return width == 1 && number(v, frame.value[0]);
    if (!v.is_array() || v.size() < (width == 3 ? 2 : width) || v.size() > width) return false;
    for (size_t i = 0; i < v.size(); ++i)
      if (!number(v[i], frame.value[i])) return false;
    if (width == 3 && v.size() == 2) frame.value[2] = (p == AnimProperty::kLocalScale) ? 1.f : 0.f;
    return true;
  }

  AnimTrack ReadTrack(GameObject& o, const json& t, const std::string& path, const std::string& f) {
    Keys(t, path, f, {"path", "property", "keys"});
    AnimTrack track;
    if (t.contains("path")) track.path = String(t["path"], path, FieldName(f, ".path"));
    if (!t.contains("property")) Fail(path, FieldName(f, ".property"), "every track needs a property");
    std::string prop = String(t["property"], path, FieldName(f, ".property"));
    auto p = AnimPropertyOf(prop);
    if (!p) Fail(path, FieldName(f, ".property"), "unknown property " + Quoted(prop));
    track.property = *p;
    pending_tracks_.push_back({&o, track.path, f + ".path"});
    size_t width = (*p == AnimProperty::kColor)                                  ? 4
                   : (*p == AnimProperty::kAlpha || *p == AnimProperty::kActive) ? 1
                                                                                 : 3;
    if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty())
      Fail(path, FieldName(f, ".keys"), "expected a non-empty array of keys");
    float last = 0;
    track.keys.reserve(t["keys"].size());
    for (size_t k = 0; k < t["keys"].size(); ++k) {
      const json& key = t["keys"][k];
      Keyframe frame;
      if (PlainKey(key, *p, width, last, frame)) {
        last = frame.time;
        track.keys.push_back(std::move(frame));
        continue;
      }
      frame = Keyframe{};
      std::string kf = f + ".keys[" + std::to_string(k) + "]";
      Keys(key, path, kf, {"t", "v", "sprite"});
      if (!key.contains("t")) Fail(path, FieldName(kf, ".t"), "every key needs a time");
      frame.time = Number(key["t"], path, FieldName(kf, ".t"), kSeconds);
      if (frame.time < last) Fail(path, FieldName(kf, ".t"), "keys must be in time order");
      last = frame.time;
      if (*p == AnimProperty::kSprite) {
        if (!key.contains("sprite")) Fail(path, FieldName(kf, ".sprite"), "a sprite key needs a sprite");
        frame.sprite = String(key["sprite"], path, FieldName(kf, ".sprite"));
      } else {
        if (!key.contains("v")) Fail(path, FieldName(kf, ".v"), "every key needs a value");
        const json& v = key["v"];
        if (v.is_number() || v.is_boolean()) {
          if (width != 1)
            Fail(path, FieldName(kf, ".v"), "expected an array of " + std::to_string(width) + " numbers");
          frame.value[0] = NumberOr(v, path, FieldName(kf, ".v"));
        } else {
          auto n = Numbers(v, width == 3 ? 2 : width, width, path, FieldName(kf, ".v"));
          for (size_t i = 0; i < n.size(); ++i) frame.value[i] = n[i];
          if (width == 3 && n.size() == 2) frame.value[2] = (*p == AnimProperty::kLocalScale) ? 1.f : 0.f;
        }
      }
      track.keys.push_back(frame);
    }
    return track;
  }

  void ReadEmitter(GameObject& o, const json& s, const std::string& path) {
    static constexpr std::string_view kKeys[] = {
        "rate",      "burst",  "duration", "looping", "play_on_awake", "lifetime", "speed",
        "direction", "spread", "gravity",  "size",    "end_size",      "color",    "end_color",
        "image",     "order",  "max"};
    const auto at = Slots(s, path, "emitter", kKeys);
    ParticleEmitter& e = o.AddEmitter();
    EmitterDef& d = e.def;
    auto num = [&](size_t slot, float& out, Range r) {
      if (!at[slot]) return;
      const json& v = *at[slot];
      // The field's name is written out only for its error.
      const double x = v.is_number() ? v.get<double>() : 0;
      if (!v.is_number() || !(x >= r.lo && x <= r.hi)) Number(v, path, FieldName("emitter.", kKeys[slot]), r);
      out = static_cast<float>(x);
    };
    num(Slot(kKeys, "rate"), d.rate, kRate);
    num(Slot(kKeys, "duration"), d.duration, kSeconds);
    num(Slot(kKeys, "lifetime"), d.lifetime, kSeconds);
    num(Slot(kKeys, "speed"), d.speed, kAnyNumber);
    num(Slot(kKeys, "direction"), d.direction, kAnyNumber);
    num(Slot(kKeys, "spread"), d.spread, kAnyNumber);
    num(Slot(kKeys, "size"), d.size, kSize);
    num(Slot(kKeys, "end_size"), d.end_size, kSize);
    if (at[Slot(kKeys, "burst")]) d.burst = Integer(*at[Slot(kKeys, "burst")], path, "emitter.burst", kCount);
    if (at[Slot(kKeys, "max")])
      d.max_particles = Integer(*at[Slot(kKeys, "max")], path, "emitter.max", kCount);
    if (at[Slot(kKeys, "order")]) d.sorting_order = Integer(*at[Slot(kKeys, "order")], path, "emitter.order");
    if (at[Slot(kKeys, "looping")]) d.looping = Bool(*at[Slot(kKeys, "looping")], path, "emitter.looping");
    if (at[Slot(kKeys, "play_on_awake")])
      d.play_on_awake = Bool(*at[Slot(kKeys, "play_on_awake")], path, "emitter.play_on_awake");
    if (at[Slot(kKeys, "gravity")])
      d.gravity = ReadVec2(*at[Slot(kKeys, "gravity")], path, "emitter.gravity");
    if (at[Slot(kKeys, "color")]) d.color = ReadColor(*at[Slot(kKeys, "color")], path, "emitter.color");
    if (at[Slot(kKeys, "end_color")])
      d.end_color = ReadColor(*at[Slot(kKeys, "end_color")], path, "emitter.end_color");
    if (at[Slot(kKeys, "image")]) d.image = String(*at[Slot(kKeys, "image")], path, "emitter.image");
  }

  void ReadSound(GameObject& o, const json& s, const std::string& path) {
    static constexpr std::string_view kKeys[] = {"clip", "volume", "loop", "play_on_awake", "caption"};
    const auto at = Slots(s, path, "sound", kKeys);
    SoundSource& snd = o.AddSound();
    if (at[Slot(kKeys, "clip")]) snd.clip = String(*at[Slot(kKeys, "clip")], path, "sound.clip");
    if (at[Slot(kKeys, "volume")])
      snd.SetVolume(Number(*at[Slot(kKeys, "volume")], path, "sound.volume", kUnit));
    if (at[Slot(kKeys, "loop")]) snd.loop = Bool(*at[Slot(kKeys, "loop")], path, "sound.loop");
    if (at[Slot(kKeys, "play_on_awake")])
      snd.play_on_awake = Bool(*at[Slot(kKeys, "play_on_awake")], path, "sound.play_on_awake");
    if (at[Slot(kKeys, "caption")]) snd.caption = String(*at[Slot(kKeys, "caption")], path, "sound.caption");
    // The clip's length is read with the scene, not at its first play.
    if (!snd.clip.empty()) engine_.audio().Prepare(snd.clip);
  }

  static std::optional<TweenProperty> TweenPropertyOf(const std::string& s) {
    static const std::pair<const char*, TweenProperty> kNames[] = {
        {"position", TweenProperty::kPosition},
        {"local_position", TweenProperty::kLocalPosition},
        {"local_x", TweenProperty::kLocalX},
        {"local_y", TweenProperty::kLocalY},
        {"local_jump", TweenProperty::kLocalJump},
        {"scale", TweenProperty::kScale},
        {"local_rotation", TweenProperty::kLocalRotation},
        {"sprite_alpha", TweenProperty::kSpriteAlpha},
        {"image_alpha", TweenProperty::kImageAlpha},
        {"sprite_color", TweenProperty::kSpriteColor},
        {"image_color", TweenProperty::kImageColor},
        {"fill", TweenProperty::kImageFill},
        {"volume", TweenProperty::kSoundVolume},
        {"fov", TweenProperty::kCameraFov},
        {"ortho_size", TweenProperty::kCameraSize}};
    for (auto& [n, p] : kNames)
      if (s == n) return p;
    return std::nullopt;
  }

  void ReadTweens(GameObject& o, const json& list, const std::string& path) {
    if (!list.is_array()) Fail(path, "tweens", "expected an array");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string f = "tweens[" + std::to_string(i) + "]";
      const json& t = list[i];
      static constexpr std::string_view kKeys[] = {"id",          "property", "to",      "duration",
                                                   "ease",        "delay",    "loops",   "loop_type",
                                                   "jump_height", "jumps",    "autoplay"};
      const auto at = Slots(t, path, f, kKeys);
      // Without an id a tween is played through its object (as a prefab's tweens are: an id is one per
      // scene).
      std::string id;
      if (at[Slot(kKeys, "id")]) {
        id = String(*at[Slot(kKeys, "id")], path, FieldName(f, ".id"));
        if (id.empty()) Fail(path, FieldName(f, ".id"), "an id cannot be empty (leave it out instead)");
        if (tween_ids_.count(id))
          Fail(path, FieldName(f, ".id"), "two configured tweens share the id " + Quoted(id));
        tween_ids_.insert(id);
      }
      if (!at[Slot(kKeys, "property")]) Fail(path, FieldName(f, ".property"), "every tween needs a property");
      std::string prop = String(*at[Slot(kKeys, "property")], path, FieldName(f, ".property"));
      auto p = TweenPropertyOf(prop);
      if (!p) Fail(path, FieldName(f, ".property"), "unknown property " + Quoted(prop));
      TweenDef def;
      def.property = *p;
      if (!at[Slot(kKeys, "to")]) Fail(path, FieldName(f, ".to"), "every tween needs a target value");
      if (at[Slot(kKeys, "to")]->is_number()) {
        def.to[0] = Number(*at[Slot(kKeys, "to")], path, FieldName(f, ".to"));
      } else {
        auto n = Numbers(*at[Slot(kKeys, "to")], 1, 4, path, FieldName(f, ".to"));
        for (size_t k = 0; k < n.size(); ++k) def.to[k] = n[k];
        if (*p == TweenProperty::kScale && n.size() == 2) def.to[2] = 1;
      }
      if (!at[Slot(kKeys, "duration")]) Fail(path, FieldName(f, ".duration"), "every tween needs a duration");
      def.duration = Number(*at[Slot(kKeys, "duration")], path, FieldName(f, ".duration"), kSeconds);
      if (at[Slot(kKeys, "ease")]) {
        std::string e = String(*at[Slot(kKeys, "ease")], path, FieldName(f, ".ease"));
        auto ease = EaseFromName(e);
        if (!ease) Fail(path, FieldName(f, ".ease"), "unknown ease " + Quoted(e));
        def.ease_ = *ease;
      }
      if (at[Slot(kKeys, "delay")])
        def.delay_ = Number(*at[Slot(kKeys, "delay")], path, FieldName(f, ".delay"), kSeconds);
      if (at[Slot(kKeys, "loops")])
        def.loops_ = Integer(*at[Slot(kKeys, "loops")], path, FieldName(f, ".loops"));
      if (def.loops_ == 0 || def.loops_ < -1)
        Fail(path, FieldName(f, ".loops"), "expected -1 (for ever) or a count of 1 or more");
      if (at[Slot(kKeys, "loop_type")]) {
        std::string lt = String(*at[Slot(kKeys, "loop_type")], path, FieldName(f, ".loop_type"));
        if (lt == "restart")
          def.loop_type = LoopType::kRestart;
        else if (lt == "yoyo")
          def.loop_type = LoopType::kYoyo;
        else
          Fail(path, FieldName(f, ".loop_type"), "expected \"restart\" or \"yoyo\", got " + Quoted(lt));
      }
      if (at[Slot(kKeys, "jump_height")])
        def.jump_height = Number(*at[Slot(kKeys, "jump_height")], path, FieldName(f, ".jump_height"));
      if (at[Slot(kKeys, "jumps")])
        def.jumps = Integer(*at[Slot(kKeys, "jumps")], path, FieldName(f, ".jumps"), kCount);
      bool autoplay =
          at[Slot(kKeys, "autoplay")] && Bool(*at[Slot(kKeys, "autoplay")], path, FieldName(f, ".autoplay"));
      scene_.tweens().Configure(o, id, std::move(def), autoplay);
    }
  }

  void ReadBehaviour(GameObject& o, const json& def, const std::string& path, const std::string& where) {
    Keys(def, path, where, {"type", "fields", "enabled"});
    if (!def.contains("type")) Fail(path, FieldName(where, ".type"), "every behaviour needs a type");
    std::string type = String(def["type"], path, FieldName(where, ".type"));
    auto b = engine_.registry().Make(type);
    if (!b) Fail(path, FieldName(where, ".type"), "unknown behaviour type " + Quoted(type));
    b->set_type_name(std::move(type));
    if (def.contains("enabled")) b->set_enabled(Bool(def["enabled"], path, FieldName(where, ".enabled")));
    Behaviour& added = o.AddBehaviour(std::move(b));
    pending_behaviours_.push_back(
        {&added, path, where, def.contains("fields") ? def["fields"] : json::EmptyObject()});
  }

  // ---- pass two: references ----
  // An object name (unique in the scene), a path from the top ("Canvas/Exit_Panel"), or a path below
  // `from` ("./Hint"), as a prefab names its own parts.
  GameObject* Resolve(std::string_view ref, const GameObject* from, const std::string& obj,
                      FieldName field) const {
    if (ref.starts_with("./")) {
      if (!from) Fail(obj, field, Quoted(ref) + " is below nothing: name an object or give its path");
      GameObject* o = ref.size() > 2 ? from->FindDescendant(ref.substr(2)) : nullptr;
      if (!o) Fail(obj, field, "no object at " + Quoted(ref) + " below " + Quoted(from->path()));
      return o;
    }
    if (ref.find('/') == std::string::npos) {
      // A name that one object has is that object; the others are told apart below.
      if (GameObject* only = scene_.FindByPath(ref)) return only;
      auto all = scene_.FindAllByName(ref);
      if (all.empty()) Fail(obj, field, "no object " + Quoted(ref) + " in the scene");
      if (all.size() > 1)
        Fail(obj, field,
             Quoted(ref) + " names " + std::to_string(all.size()) + " objects; give its path (\"" +
                 all[0]->path() + "\")");
      return all[0];
    }
    GameObject* o = scene_.FindByPath(ref);
    if (!o) Fail(obj, field, "no object at path " + Quoted(ref));
    return o;
  }

  void BindFields(PendingBehaviour& p) {
    Fields& fields = fields_;  // (its room is kept from one behaviour to the next)
    fields.Clear();
    p.behaviour->DeclareFields(fields);
    if (!p.fields.is_object())
      Fail(p.object_path, FieldName(p.where, ".fields"), "expected an object of field bindings");
    for (auto& [key, value] : p.fields.items()) {
      const FieldDecl* def = fields.Find(key);
      const FieldName f(p.where, ".fields.", key);
      if (!def) Fail(p.object_path, f, "unknown field of " + p.behaviour->type_name());
      BindOne(*def, value, p.behaviour->object(), p.object_path, f);
    }
    for (const FieldDecl& def : fields.declared()) {
      bool is_ref = def.kind == FieldDecl::Kind::kRef || def.kind == FieldDecl::Kind::kRefList;
      if (is_ref && !def.optional && !p.fields.contains(def.name))
        Fail(p.object_path, FieldName(p.where, ".fields.", def.name),
             "missing binding: " + p.behaviour->type_name() + " needs " + def.requirement + " here");
    }
  }

  void BindRef(const FieldDecl& def, const json& v, const GameObject& from, const std::string& obj,
               FieldName f) {
    if (!v.is_string()) String(v, obj, f);  // (the error)
    GameObject* target = Resolve(v.string_view(), &from, obj, f);
    if (!def.set_ref(*target))
      Fail(obj, f, "object " + Quoted(target->path()) + " does not carry " + def.requirement);
  }

  void BindOne(const FieldDecl& def, const json& v, const GameObject& from, const std::string& obj,
               FieldName f) {
    switch (def.kind) {
      case FieldDecl::Kind::kRef:
        BindRef(def, v, from, obj, f);
        break;
      case FieldDecl::Kind::kRefList:
        if (!v.is_array()) Fail(obj, f, "expected an array of object names or paths");
        if (v.size() < def.min_count)
          Fail(obj, f,
               "expected at least " + std::to_string(def.min_count) + " entries, got " +
                   std::to_string(v.size()));
        for (size_t i = 0; i < v.size(); ++i) {
          char index[24] = "[";
          char* end = std::to_chars(index + 1, index + sizeof index - 1, i).ptr;
          *end++ = ']';
          BindRef(def, v[i], from, obj, f.With(std::string_view(index, static_cast<size_t>(end - index))));
        }
        break;
      case FieldDecl::Kind::kFloat:
        *static_cast<float*>(def.value) = Number(v, obj, f);
        break;
      case FieldDecl::Kind::kInt:
        *static_cast<int*>(def.value) = Integer(v, obj, f);
        break;
      case FieldDecl::Kind::kBool:
        *static_cast<bool*>(def.value) = Bool(v, obj, f);
        break;
      case FieldDecl::Kind::kString:
        *static_cast<std::string*>(def.value) = String(v, obj, f);
        break;
      case FieldDecl::Kind::kVec3:
        *static_cast<Vec3*>(def.value) = ReadVec3(v, obj, f);
        break;
      case FieldDecl::Kind::kColor:
        *static_cast<Color*>(def.value) = ReadColor(v, obj, f);
        break;
    }
  }

  void WireButton(PendingButton& p) {
    const std::string path = p.object->path();
    Button& b = p.object->AddButton();
    if (p.def.contains("pressable")) b.SetInteractable(Bool(p.def["pressable"], path, "button.pressable"));
    if (p.def.contains("calls")) {
      if (p.def.contains("operation") || p.def.contains("target"))
        Fail(path, "button", "give either \"operation\" (and \"target\") or \"calls\", not both");
      const json& calls = p.def["calls"];
      if (!calls.is_array() || calls.empty())
        Fail(path, "button.calls", "expected a non-empty array of calls");
      for (size_t i = 0; i < calls.size(); ++i)
        WireCall(b, calls[i], *p.object, path, "button.calls[" + std::to_string(i) + "]");
      return;
    }
    if (!p.def.contains("operation")) Fail(path, "button.operation", "a button needs an operation to run");
    WireCall(b, p.def, *p.object, path, "button");
  }

  // One call of a button: {"operation", "target"} (default target: the scene's controller), or
  // {"activate": PATH} / {"deactivate": PATH}.
  void WireCall(Button& b, const json& c, const GameObject& from, const std::string& path,
                const std::string& f) {
    if (f != "button") Keys(c, path, f, {"operation", "target", "activate", "deactivate"});
    for (const char* k : {"activate", "deactivate"}) {
      if (!c.contains(k)) continue;
      if (c.contains("operation") || c.size() != 1) Fail(path, f, Quoted(k) + " stands alone in its call");
      GameObject* o = Resolve(String(c[k], path, f + "." + k), &from, path, f + "." + k);
      b.calls.push_back({nullptr, "", o->id(), std::string(k) == "activate"});
      return;
    }
    if (!c.contains("operation")) Fail(path, FieldName(f, ".operation"), "a call needs an operation to run");
    std::string op = String(c["operation"], path, FieldName(f, ".operation"));
    GameObject* target = controller_;
    if (c.contains("target"))
      target =
          Resolve(String(c["target"], path, FieldName(f, ".target")), &from, path, FieldName(f, ".target"));
    if (!target) Fail(path, FieldName(f, ".target"), "no target, and the scene names no controller");
    for (auto& beh : target->behaviours())
      if (beh->HasOp(op)) {
        b.AddCall(beh.get(), op);
        return;
      }
    Fail(path, FieldName(f, ".operation"),
         "unknown operation " + Quoted(op) + " (no behaviour on " + Quoted(target->path()) + " offers it)");
  }

 public:
  void CheckTrackPaths() const {
    for (auto& t : pending_tracks_) {
      if (!t.owner->FindDescendant(t.path))
        Fail(t.owner->path(), t.field, "no child at " + Quoted(t.path) + " under this animator");
    }
  }

 private:
  struct PendingTrack {
    GameObject* owner;  // (its path is the one the track was read at)
    std::string path;
    std::string field;
  };
  Engine& engine_;
  Scene& scene_;
  std::string file_;
  GameObject* controller_ = nullptr;
  std::vector<PendingBehaviour> pending_behaviours_;
  std::vector<PendingButton> pending_buttons_;
  std::vector<PendingTrack> pending_tracks_;
  Fields fields_;  // the fields of the behaviour being bound
  std::set<std::string> tween_ids_;
  std::set<std::string> root_names_;
  std::string path_;    // the path of the object being read (its room kept from one object to the next)
  std::string folder_;  // the scene file's folder, with its '/'
  // Read once per load, by resolved path (the documents are the engine's: SceneDocuments).
  std::map<std::string, const JsonDocument*> prefab_files_;
  std::vector<JsonValue::Member> merging_;  // the members of the prefab object being merged
  JsonArena merged_;                        // prefab objects with the keys given beside them
  // The loader's own notes live in one arena of the load, freed with it.
  std::pmr::monotonic_buffer_resource arena_{32 * 1024};
  // Object path -> the prefab it comes from, in the order noted: looked at only for an error.
  std::vector<std::pair<std::string_view, const std::string*>> prefab_of_;
  // A copy of `path` in the load's arena.
  std::string_view Note(const std::string& path) {
    char* at = static_cast<char*>(arena_.allocate(path.size(), 1));
    std::copy(path.begin(), path.end(), at);
    return {at, path.size()};
  }
  std::deque<PrefabLink> links_;                 // the chains of prefab files read inside
  std::map<std::string, std::string> resolved_;  // prefab path as named -> the file it names
  // A prefab as named in a folder: as shown in errors, the path of the file, and the file it names.
  struct Named {
    std::string shown;
    std::string path;
    const std::string* resolved = nullptr;
  };
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // folder "\x01" prefab name (inside it) -> what it names
  std::unordered_map<std::string, Named, NameHash, std::equal_to<>> normal_;
  std::string named_;  // the key being looked up
};

}  // namespace

namespace {

// Builds the scene from its file's document. The documents the load replaced in the engine's keeping
// (a prefab whose text changed) are freed when it is done, whatever the outcome.
std::unique_ptr<Scene> Build(Engine& engine, const std::string& name, const JsonValue& root,
                             const std::string& file) {
  struct LoadEnd {
    SceneDocuments& documents;
    ~LoadEnd() { documents.EndLoad(); }
  } load_end{engine.scene_documents()};
  auto scene = std::make_unique<Scene>(engine, name);
  // Objects report nothing while they are built: the trace starts with the scene's load.
  scene->set_quiet(true);
  Reader reader(engine, *scene, file);
  reader.Read(root);
  reader.CheckTrackPaths();
  scene->set_quiet(false);
  return scene;
}

}  // namespace

const JsonDocument& SceneDocuments::Document(const std::string& path, std::string& text) {
  std::unique_ptr<Entry>& known = by_path_[path];
  if (known && known->text == text) return known->doc;
  auto entry = std::make_unique<Entry>();
  entry->text = std::move(text);
  entry->doc = ReadJsonDocumentInPlace(entry->text);  // (a throw leaves what was known as it was)
  bytes_ += entry->text.size();
  if (known) {
    bytes_ -= known->text.size();
    replaced_.push_back(std::move(known));
  }
  known = std::move(entry);
  return known->doc;
}

void SceneDocuments::EndLoad() {
  replaced_.clear();
  // The game's files take well under a megabyte; a run that reads ever new files forgets them all.
  constexpr size_t kMostText = 8 << 20;
  if (!keep_ || bytes_ > kMostText) {
    by_path_.clear();
    bytes_ = 0;
  }
}

void SceneDocuments::ReadAheadFiles(const std::vector<std::string>& paths) {
  if (!keep_) return;
  ahead_.clear();
  ahead_next_ = 0;
  for (const std::string& path : paths) {
    const size_t slash = path.find_last_of('/');
    ahead_.push_back({path, slash == std::string::npos ? 0 : slash + 1, ""});
  }
}

namespace {
thread_local bool g_making_ahead = false;
}  // namespace

bool SceneDocuments::making_ahead() {
  return g_making_ahead;
}

// The prefabs `v` names, as the loader finds them (only names that stay inside the folder), put in the
// queue at `at` onwards, each once.
void SceneDocuments::QueuePrefabs(const JsonValue& v, const Ahead& from, size_t& at) {
  if (v.is_array()) {
    for (const JsonValue& e : v) QueuePrefabs(e, from, at);
    return;
  }
  if (!v.is_object()) return;
  for (const auto& [key, value] : v.items()) {
    if (key == "prefab" && value.is_string() && !value.string_view().empty()) {
      const std::string rel = value.get<std::string>();
      if (!StaysInsideFolder(rel)) continue;
      const std::string shown = std::filesystem::path(from.inside + rel).lexically_normal().generic_string();
      Ahead next{from.path.substr(0, from.folder) + shown, from.folder, ""};
      const size_t slash = shown.find_last_of('/');
      if (slash != std::string::npos) next.inside = shown.substr(0, slash + 1);
      const bool queued = std::any_of(ahead_.begin() + static_cast<std::ptrdiff_t>(ahead_next_), ahead_.end(),
                                      [&](const Ahead& a) { return a.path == next.path; });
      if (!queued && !by_path_.count(next.path) && next.path != from.path)
        ahead_.insert(ahead_.begin() + static_cast<std::ptrdiff_t>(at++), std::move(next));
      continue;
    }
    QueuePrefabs(value, from, at);
  }
}

bool SceneDocuments::ReadAhead(size_t bytes) {
  g_making_ahead = true;
  struct Done {
    ~Done() { g_making_ahead = false; }
  } done;
  if (!ahead_reader_) {
    while (ahead_next_ < ahead_.size()) {
      Ahead& next = ahead_[ahead_next_++];
      if (by_path_.count(next.path)) continue;
      auto entry = std::make_unique<Entry>();
      std::string why;
      if (!ReadFileText(next.path, &entry->text, &why)) continue;  // its load says why
      ahead_file_ = std::move(next);
      ahead_entry_ = std::move(entry);
      ahead_reader_ = std::make_unique<JsonSliceReader>(ahead_entry_->text);
      return true;
    }
    return false;
  }
  const JsonSliceReader::State state = ahead_reader_->Read(bytes);
  if (state == JsonSliceReader::State::kReading) return true;
  if (state == JsonSliceReader::State::kDone) {
    std::unique_ptr<Entry>& known = by_path_[ahead_file_.path];
    if (!known) {  // (a load may have read it meanwhile)
      ahead_entry_->doc = ahead_reader_->Take();
      bytes_ += ahead_entry_->text.size();
      known = std::move(ahead_entry_);
      // Its prefabs come next, in the order it names them.
      size_t at = ahead_next_;
      QueuePrefabs(known->doc.root, ahead_file_, at);
    }
  }
  ahead_reader_.reset();
  ahead_entry_.reset();
  return reading_ahead();
}

std::unique_ptr<Scene> LoadSceneText(Engine& engine, const std::string& name, const std::string& text,
                                     const std::string& file) {
  JsonDocument root;
  try {
    root = ReadJsonDocumentInPlace(text);
  } catch (const JsonReadError& e) {
    throw SceneFileError(file + ": " + e.what());
  }
  return Build(engine, name, root.root, file);
}

std::unique_ptr<Scene> LoadSceneFile(Engine& engine, const std::string& name, const std::string& path) {
  SceneDocuments& documents = engine.scene_documents();
  std::string& text = documents.reading();
  std::string why;
  if (!ReadFileText(path, &text, &why)) throw SceneFileError(path + ": cannot read the scene file: " + why);
  const JsonDocument* doc = nullptr;
  try {
    doc = &documents.Document(path, text);
  } catch (const JsonReadError& e) {
    documents.EndLoad();
    throw SceneFileError(path + ": " + e.what());
  }
  return Build(engine, name, doc->root, path);
}

}  // namespace engine
