// Objects and scenes: ids with generations, the hierarchy and its transforms, activation, and
// destruction at the end of the frame.

#include <gtest/gtest.h>

#include "engine/assert.h"
#include "support.h"

using namespace engine;
using testing_support::World;

namespace {

// The id carries a slot index and a generation, so the test takes the same slot twice, first
// within one scene and then across a scene change. Each time the old id must miss the newcomer
// although the index matches.
TEST(ObjectIdTest, AnIdFindsNothingOnceItsObjectOrItsSceneIsGone) {
  World w;
  GameObject& a = w.scene->Create("Tooth");
  ObjectId id = a.id();
  EXPECT_EQ(w.scene->Find(id), &a);
  w.scene->Destroy(a);
  EXPECT_EQ(w.scene->Find(id), &a) << "destruction waits for the frame's end";
  w.scene->FlushDestroyed();
  EXPECT_EQ(w.scene->Find(id), nullptr);
  GameObject& b = w.scene->Create("Reused");  // takes the freed slot with a new generation
  EXPECT_EQ(b.id().index, id.index);
  EXPECT_EQ(w.scene->Find(id), nullptr);

  // The next scene's first object lands on the same index as this one, so the index alone cannot
  // tell the two ids apart.
  ObjectId old = b.id();
  w.engine.RunScene(std::make_unique<Scene>(w.engine, "Next"));
  GameObject& c = w.engine.scene()->Create("Fresh");
  EXPECT_EQ(c.id().index, old.index);
  EXPECT_EQ(w.engine.scene()->Find(old), nullptr) << "an id of an ended scene must find nothing";
}

// The main camera: the one camera shown; between several shown, the one tagged "MainCamera", else the
// first in drawing order; none shown, none.
TEST(MainCameraTest, IsTheCameraShownOrAmongSeveralTheTaggedOneElseTheFirstDrawn) {
  World w;
  EXPECT_EQ(w.engine.main_camera(), nullptr);
  GameObject& room = w.scene->Create("Room");
  GameObject& a = w.scene->Create("A", &room);
  a.AddCamera();
  GameObject& b = w.scene->Create("B");
  b.AddCamera();
  b.SetActive(false);
  // B has a camera too, but an inactive object does not count as shown, which leaves A.
  EXPECT_EQ(w.engine.main_camera(), &a);
  b.SetActive(true);
  EXPECT_EQ(w.engine.main_camera(), &a) << "the first in drawing order";
  b.set_tag("MainCamera");
  EXPECT_EQ(w.engine.main_camera(), &b);
  // This hides A through its parent; A's own flag is untouched. With B destroyed next, no shown
  // camera is left, and turning the room back on is enough to bring A back.
  room.SetActive(false);
  EXPECT_EQ(w.engine.main_camera(), &b);
  w.scene->Destroy(b);
  w.scene->FlushDestroyed();
  EXPECT_EQ(w.engine.main_camera(), nullptr);
  room.SetActive(true);
  EXPECT_EQ(w.engine.main_camera(), &a);
}

TEST(HierarchyTest, ActiveInHierarchyNeedsEveryAncestor) {
  World w;
  GameObject& mouth = w.scene->Create("Mouth_Open");
  GameObject& tooth = w.scene->Create("Tooth", &mouth);
  EXPECT_TRUE(tooth.active_in_hierarchy());
  mouth.SetActive(false);
  EXPECT_TRUE(tooth.active_self());
  EXPECT_FALSE(tooth.active_in_hierarchy());
  // The tooth stopped being active in the hierarchy as well, yet only the object that was switched
  // leaves a record.
  auto active = w.engine.trace().OfKind("active");
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0]->Text("name"), "Mouth_Open");
  mouth.SetActive(false);  // no change, no record
  EXPECT_EQ(w.engine.trace().OfKind("active").size(), 1u);
}

TEST(HierarchyTest, PathsAndLookups) {
  World w;
  GameObject& holder = w.scene->Create("Tool_Holder_01");
  GameObject& slot = w.scene->Create("Slot", &holder);
  // A second Slot under another holder makes the bare name ambiguous, while the full path still
  // picks out one object.
  w.scene->Create("Slot", &w.scene->Create("Tool_Holder_02"));
  EXPECT_EQ(slot.path(), "Tool_Holder_01/Slot");
  EXPECT_EQ(w.scene->FindByPath("Tool_Holder_01/Slot"), &slot);
  EXPECT_EQ(w.scene->FindByPath("Slot"), nullptr) << "a bare name must be unique";
  EXPECT_EQ(w.scene->FindByPath("Tool_Holder_01"), &holder);
  EXPECT_EQ(w.scene->FindByPath("Tool_Holder_01/Nope"), nullptr);
  // The slot is a child of the holder, so this move would close a loop in the hierarchy.
  EXPECT_THROW(holder.SetParent(&slot), InvariantError);
}

TEST(TransformTest, WorldPositionGoesThroughParentsMoveTurnAndScale) {
  World w;
  GameObject& parent = w.scene->Create("Lamp_Holder");
  parent.local_position = {10, 0, 0};
  parent.local_rotation = {0, 0, 90};
  parent.local_scale = {2, 2, 1};
  GameObject& child = w.scene->Create("Lamp_Rotating", &parent);
  child.local_position = {1, 0, 0};
  // Scale applies first, then the turn, then the move: (1, 0) doubles to (2, 0), turns by 90
  // degrees to (0, 2) and shifts by 10 to (10, 2).
  Vec3 p = child.position();
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_FLOAT_EQ(child.world_rotation_z(), 90);
  EXPECT_EQ(child.lossy_scale(), (Vec3{2, 2, 1}));
  // Setting a world position runs the same steps backwards: (4, -6) less the parent's (10, 0) is
  // (-6, -6), turned back by 90 degrees it is (-6, 6), and halved it is (-3, 3).
  child.SetPosition({4, -6, 0});
  EXPECT_NEAR(child.position().x, 4, 1e-4);
  EXPECT_NEAR(child.position().y, -6, 1e-4);
  EXPECT_NEAR(child.local_position.x, -3, 1e-4);
  EXPECT_NEAR(child.local_position.y, 3, 1e-4);
}

TEST(DestroyTest, ChildrenGoWithTheirParentAtTheFrameEnd) {
  World w;
  GameObject& parent = w.scene->Create("Tool");
  // Only the id is kept, since it can still be looked up after the child is gone.
  ObjectId child = w.scene->Create("Tip", &parent).id();
  w.scene->Destroy(parent);
  w.engine.Step(1.0 / 60);
  EXPECT_EQ(w.scene->Find(child), nullptr);
  EXPECT_TRUE(w.scene->roots().empty());
}

TEST(DestroyTest, ADestroyedBehaviourGetsNoFurtherCalls) {
  World w;
  GameObject& tool = w.scene->Create("Tool");
  int updates = 0;
  auto& probe = tool.Add<testing_support::Probe>();
  probe.on_update = [&] { ++updates; };
  w.engine.Step(1.0 / 60);
  // This destroys the behaviour alone and its object stays. The mark shows at once, while the list
  // of behaviours is checked only after more frames have run.
  w.scene->Destroy(probe);
  EXPECT_TRUE(probe.destroyed());
  w.Run(0.5);
  // The one call comes from the single step before the destruction; the half second of frames
  // after it adds none.
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(tool.behaviours().empty());
}

}  // namespace
