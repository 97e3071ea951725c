/*
 * Starts an image fade on its own object at every showing, first or repeated, from two bound
 * fields.
 */
#include "shell/screen_cover.h"

#include "engine/scene.h"
#include "engine/tween.h"

namespace shell {

void Screen_Cover::DeclareFields(engine::Fields& f) {
  f.Bind("To_Alpha", &To_Alpha);
  f.Bind("Fade_Seconds", &Fade_Seconds);
}

void Screen_Cover::OnShown(bool) {
  scene().tweens().Start(object(), engine::ImageFade(To_Alpha, Fade_Seconds));
}

}  // namespace shell
