#pragma once
// A rectangular clip for screen images: while it clips, every UI image below its object shows only the
// part that lies inside the object's own image rectangle, so a button can wait hidden under its slot
// and rise out of it.

#include <vector>

#include "engine/behaviour.h"
#include "engine/components.h"

namespace menu {

/// Clips the UI images below its object to its object's image rectangle, along the rectangle's top and
/// bottom edges (an image that sticks out at one of them shows its inner part; one that sticks out at both
/// is shown whole). An image wholly outside catches no touches while clipped. Each frame it clips by
/// where the images stood at the end of the frame before.
class Clip_Mask : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Clip_Mask";
  void DeclareFields(engine::Fields& f) override;
  /// Needs a UI image on its object; takes note of how each image below it fills and catches touches.
  void Awake() override;
  void Start() override { Apply(); }
  void Update() override { Apply(); }

  bool clipping() const { return Clipping; }
  /// Off: every image shows whole again, filled and touchable as the scene made it. On: clips at once.
  void SetClipping(bool on);

  /// Set by the scene: whether it clips from the start.
  bool Clipping = true;

 private:
  struct Clipped {
    engine::UIImage* image;
    engine::FillMethod fill_method;
    int fill_origin;
    float fill_amount;
    bool raycast_target;
  };
  static void ShowWhole(const Clipped& c);
  void Apply();
  void Restore();
  std::vector<Clipped> clipped_;
};

}  // namespace menu
