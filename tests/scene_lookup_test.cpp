// Lookups by name and by path stay in step with the objects of a running scene: made, destroyed (at the
// frame's end, with their children), their slots reused, moved between parents.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

using namespace engine;
using testing_support::World;

namespace {

// What a walk of every live object finds by name: the order lookups must keep.
std::vector<GameObject*> Walk(const Scene& s, const std::string& name) {
  std::vector<GameObject*> out;
  for (GameObject* o : s.objects())
    if (o->name() == name) out.push_back(o);
  return out;
}

TEST(SceneLookupTest, NamesFollowMakingDestroyingAndReusedSlots) {
  World w;
  Scene& s = *w.scene;
  GameObject& a = s.Create("Tooth");
  GameObject& holder = s.Create("Holder");
  GameObject& b = s.Create("Tooth", &holder);
  s.Create("Stain", &b);
  s.Create("Stain", &a);
  EXPECT_EQ(s.FindAllByName("Tooth"), (std::vector<GameObject*>{&a, &b}));
  EXPECT_EQ(s.FindByPath("Tooth"), nullptr) << "two objects carry the name";
  EXPECT_EQ(s.FindByPath("Stain"), nullptr);
  EXPECT_EQ(s.FindByPath("Nothing"), nullptr);

  // Destroyed at the frame's end: found until then, and its children go with it.
  s.Destroy(holder);
  EXPECT_EQ(s.FindAllByName("Tooth").size(), 2u);
  w.engine.Step(1.0 / 60);
  EXPECT_EQ(s.FindByPath("Tooth"), &a);
  EXPECT_EQ(s.FindByPath("Stain"), s.FindByPath("Tooth/Stain"));
  EXPECT_TRUE(s.FindAllByName("Holder").empty());

  // New objects take the freed slots, ahead of older ones in the walk: lookups list them as the walk does.
  GameObject& c = s.Create("Tooth");
  GameObject& d = s.Create("Tooth");
  s.Create("Tooth", &c);
  for (const char* name : {"Tooth", "Stain", "Holder"})
    EXPECT_EQ(s.FindAllByName(name), Walk(s, name)) << name;
  EXPECT_EQ(s.FindAllByName("Tooth").size(), 4u);

  s.Destroy(a);
  s.Destroy(c);
  w.engine.Step(1.0 / 60);
  EXPECT_EQ(s.FindByPath("Tooth"), &d);
  EXPECT_EQ(s.FindByPath("Stain"), nullptr);
  for (const char* name : {"Tooth", "Stain"}) EXPECT_EQ(s.FindAllByName(name), Walk(s, name)) << name;

  // Freed slots are taken last freed first, so new objects of one name land out of their making order.
  for (int i = 0; i < 3; ++i) s.Create("Gum");
  EXPECT_EQ(s.FindAllByName("Gum"), Walk(s, "Gum"));
}

TEST(SceneLookupTest, APathStartsAtTheFirstRootOfItsName) {
  World w;
  Scene& s = *w.scene;
  GameObject& first = s.Create("Canvas");
  GameObject& second = s.Create("Canvas");
  GameObject& panel = s.Create("Panel", &second);
  EXPECT_EQ(s.FindByPath("Canvas/Panel"), nullptr) << "the first Canvas holds no Panel";
  // A root moved under another object is no longer where a path starts.
  first.SetParent(&panel);
  EXPECT_EQ(s.FindByPath("Canvas/Panel"), &panel);
  EXPECT_EQ(s.FindByPath("Canvas/Panel/Canvas"), &first);
  first.SetParent(nullptr);  // a root again, now after the other
  EXPECT_EQ(s.FindByPath("Canvas/Panel"), &panel);
  second.SetParent(&first);
  EXPECT_EQ(s.FindByPath("Canvas/Canvas/Panel"), &panel);
}

}  // namespace
