#pragma once
// What scene files may name: behaviour types (with their factories) and tags.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/behaviour.h"

namespace engine {

class Registry {
 public:
  using Factory = std::function<std::unique_ptr<Behaviour>()>;
  Registry() {
    tags_ = {"Untagged", "MainCamera", "Player", "Finish", "EditorOnly", "Respawn", "GameController"};
  }

  /// Registers a behaviour type under the name scene files use.
  void AddBehaviour(std::string type, Factory make) { factories_[std::move(type)] = std::move(make); }
  template <class T>
  void AddBehaviour(std::string type) {
    AddBehaviour(std::move(type), [] { return std::make_unique<T>(); });
  }
  /// nullptr if the type is unknown.
  std::unique_ptr<Behaviour> Make(const std::string& type) const {
    auto it = factories_.find(type);
    return it == factories_.end() ? nullptr : it->second();
  }
  bool HasBehaviour(const std::string& type) const { return factories_.count(type) != 0; }

  void AddTag(std::string tag) { tags_.insert(std::move(tag)); }
  bool HasTag(const std::string& tag) const { return tags_.count(tag) != 0; }

 private:
  std::map<std::string, Factory> factories_;
  std::set<std::string> tags_;
};

}  // namespace engine
