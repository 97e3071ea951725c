/*
 * Hides what sticks out of the owner's rectangle by turning images into vertically filled ones.
 * Awake records the fill and touch settings of the images below once; Apply computes a new fill
 * from the current screen rectangles, and Restore puts the recorded settings back.
 */
#include "menu/clip_mask.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/scene_file.h"

namespace menu {

void Clip_Mask::DeclareFields(engine::Fields& f) {
  f.Bind("Clipping", &Clipping);
}

void Clip_Mask::Awake() {
  if (!object().image())
    throw engine::SceneFileError("scene \"" + scene().name() + "\": object \"" + object().path() +
                                 "\": Clip_Mask: needs a UI image, whose rectangle it clips to");
  // The explicit stack reaches all depths below the object but leaves out its own image. An image
  // added after Awake is not clipped.
  std::vector<engine::GameObject*> stack(object().children().rbegin(), object().children().rend());
  while (!stack.empty()) {
    engine::GameObject* o = stack.back();
    stack.pop_back();
    if (engine::UIImage* im = o->image())
      clipped_.push_back({im, im->fill_method, im->fill_origin, im->fill_amount, im->raycast_target});
    stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
  }
}

void Clip_Mask::SetClipping(bool on) {
  Clipping = on;
  if (on)
    Apply();
  else
    Restore();
}

void Clip_Mask::ShowWhole(const Clipped& c) {
  c.image->fill_method = c.fill_method;
  c.image->fill_origin = c.fill_origin;
  c.image->fill_amount = c.fill_amount;
  c.image->raycast_target = c.raycast_target;
}

void Clip_Mask::Restore() {
  for (const Clipped& c : clipped_) ShowWhole(c);
}

void Clip_Mask::Apply() {
  if (!Clipping) return;
  float mask[4];
  if (!engine().ScreenRectOf(object(), mask)) return;
  // Screen rectangles: x, y of the top-left corner, width, height; y grows downwards.
  const float mask_top = mask[1], mask_bottom = mask[1] + mask[3];
  for (const Clipped& c : clipped_) {
    float r[4];
    // The height is the divisor below, so an image without one is skipped and keeps its last fill.
    if (!engine().ScreenRectOf(c.image->object(), r) || !(r[3] > 0)) continue;
    const float top = r[1], bottom = r[1] + r[3];
    const bool out_below = bottom > mask_bottom, out_above = top < mask_top;
    if (out_below == out_above) {  // inside, or sticking out at both edges
      // An earlier frame may have left a partial fill, so the recorded one is put back.
      ShowWhole(c);
      continue;
    }
    // The part inside is the top of an image that sticks out below, the bottom of one above.
    const float shown = std::clamp((out_below ? mask_bottom - top : bottom - mask_top) / r[3], 0.0f, 1.0f);
    // With a mask from 100 to 200 and an image from 150 to 250, shown is (200 - 150) / 100 = 0.5,
    // filled from the top (origin 1).
    c.image->fill_method = engine::FillMethod::kVertical;
    c.image->fill_origin = out_below ? 1 : 0;
    c.image->fill_amount = shown;
    c.image->raycast_target = c.raycast_target && shown > 0;
  }
}

}  // namespace menu
