// A scene's objects live in rooms of its own: a destroyed object's room is taken by the next object
// made. What pointed at the destroyed one must not see the new one: its id, and the name index, whose
// key for a name is the name of one of the objects carrying it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support.h"

using namespace engine;
using testing_support::World;

namespace {

struct Names {
  const char* kept;   // the name of the objects destroyed and kept
  const char* other;  // the name of the objects that take their rooms
};
void PrintTo(const Names& n, std::ostream* os) {
  *os << n.kept << " then " << n.other;
}

class ObjectRoomTest : public testing::TestWithParam<Names> {};

TEST_P(ObjectRoomTest, ANameIsFoundAfterTheObjectWhoseNameKeyedItIsGoneAndItsRoomTaken) {
  const std::string kept = GetParam().kept, other = GetParam().other;
  World w;
  Scene& s = *w.scene;
  GameObject& first = s.Create(kept);  // made first: its name is the index's key for `kept`
  first.set_tag("Player");
  first.AddSprite().image = "first.svg";
  first.local_position = {4, 5, 6};
  const ObjectId first_id = first.id();
  GameObject& holder = s.Create("Holder");
  GameObject& second = s.Create(kept, &holder);
  s.Destroy(first);
  w.engine.Step(1.0 / 60);

  // The next objects made take the freed room (and slot).
  std::vector<GameObject*> others;
  for (int i = 0; i < 3; ++i) others.push_back(&s.Create(other));
  EXPECT_EQ(s.Find(first_id), nullptr) << "the old id does not find what took its room";
  EXPECT_EQ(s.FindAllByName(kept), (std::vector<GameObject*>{&second}));
  EXPECT_EQ(s.FindByPath(kept), &second);
  EXPECT_EQ(s.FindByPath("Holder/" + kept), &second);
  EXPECT_EQ(s.FindAllByName(other).size(), 3u);
  EXPECT_EQ(s.FindByPath(other), nullptr) << "three carry the name";
  // A new object in a used room is a new object.
  for (GameObject* o : others) {
    EXPECT_EQ(o->tag(), "Untagged");
    EXPECT_EQ(o->sprite(), nullptr);
    EXPECT_EQ(o->local_position.x, 0);
    EXPECT_EQ(o->parent(), nullptr);
  }

  // The last of the name goes too: the name is found nowhere, and made again it is found again.
  s.Destroy(holder);
  w.engine.Step(1.0 / 60);
  EXPECT_TRUE(s.FindAllByName(kept).empty());
  EXPECT_EQ(s.FindByPath(kept), nullptr);
  GameObject& again = s.Create(kept);
  EXPECT_EQ(s.FindByPath(kept), &again);
  EXPECT_EQ(s.FindAllByName(other).size(), 3u);
}

// Short names live inside the object's own room, long ones apart from it.
INSTANTIATE_TEST_SUITE_P(Names, ObjectRoomTest,
                         testing::Values(Names{"Tooth", "Gum"},
                                         Names{"Upper_Left_Tooth_With_Stain", "Lower_Right_Gum_Line_Part"}),
                         [](const testing::TestParamInfo<Names>& info) {
                           return std::string(info.param.kept).size() > 15 ? "Long" : "Short";
                         });

TEST(ObjectRooms, ScenesOfManyObjectsComeAndGo) {
  World w;
  Scene& s = *w.scene;
  // More objects than one block of rooms holds, destroyed in the middle and made again.
  std::vector<GameObject*> made;
  for (int i = 0; i < 300; ++i) made.push_back(&s.Create("Object_" + std::to_string(i)));
  for (int i = 0; i < 300; i += 3) s.Destroy(*made[i]);
  w.engine.Step(1.0 / 60);
  for (int i = 0; i < 100; ++i) s.Create("New_" + std::to_string(i), s.FindByPath("Object_1"));
  EXPECT_EQ(s.objects().size(), 300u);
  EXPECT_EQ(s.FindByPath("Object_0"), nullptr);
  EXPECT_EQ(s.FindByPath("Object_299")->name(), "Object_299");
  EXPECT_EQ(s.FindByPath("Object_1/New_99")->parent(), s.FindByPath("Object_1"));
  EXPECT_EQ(s.FindByPath("Object_1")->children().size(), 100u);
}

}  // namespace
