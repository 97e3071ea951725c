// The pig's second stage: the root canal close-up over the room, tools six to ten.

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "shell/service_hooks.h"
#include "shell/shared_behaviours.h"
#include "treatment/gameplay_piggy.h"

namespace treatment {

using engine::Sequence;
using engine::Vec3;
using engine::Wait;

namespace {
// An animator "enabled and reset": its default state (if it has one) plays again from its start.
void Restart(engine::Animator& a) {
  if (!a.default_state.empty()) {
    a.EnableResetPlay(a.default_state);
  } else {
    a.SetEnabled(true);
    a.ResetToDefaultPose();
  }
}
// An object without a collider is left as it is, so callers need not check first.
void SetCollider(engine::GameObject& o, bool on) {
  if (o.collider()) o.collider()->enabled = on;
}
// The position is relative to the parent, so zero puts the tool at its slot's origin wherever the
// slot stands. Rotation is not touched.
void PutHome(engine::GameObject& tool) {
  tool.local_position = {0, 0, 0};
  tool.local_scale = {1, 1, 1};
}
}  // namespace

// The stage is a chain: each part starts the next from its last step or from a tween's end. The
// two button functions and the three functions ending in _Working are the points where the chain
// waits to be called again.
void GamePlay_Piggy::Open_PopUp_Root_Canal() {
  StartSequence(OpenPopUpSteps());
}

Sequence GamePlay_Piggy::OpenPopUpSteps() {
  shell::DesignEvent(engine(), "PiggyRootCanalStart");
  shell::LogEvent(engine(), "Piggy_RootCanal_Start");
  co_await Wait(2);
  Show_In_Game_Ads();
  Tool_Holder_02->SetActive(false);
  Root_Canal_PopUp->SetActive(true);
  PopUp_Open_Sound->Play();
  // The room's open mouth is hidden only when the pop-up has reached full size after 1.5 s; hidden
  // earlier, it would vanish beside a close-up that is still growing.
  scene().tweens().Start(*Root_Canal_PopUp, engine::ScaleTo({1, 1, 1}, 1.5f).Then(*this, [this] {
    Mouth_Open->SetActive(false);
    // The next step is found by its name as a string, so renaming the method means changing this
    // text too.
    Invoke("Move_Water_Tools_02", 0.5f);
  }));
}

// ---- tool 6: the second water shower ----

void GamePlay_Piggy::Move_Water_Tools_02() {
  auto& tweens = scene().tweens();
  // Scaling and sliding overlap: the scale ends at 1.5 s with the whoosh, the slide runs from 0.5
  // s to 1.75 s. The button is unlocked by the slide, the later of the two, so it cannot be
  // pressed on the way in. The negative x mirrors the picture.
  tweens.Start(*WaterShower_02,
               engine::ScaleTo({-125, 125, 1}, 1.5f).Then(*this, [this] { Whoosh_Sound->Play(); }));
  tweens.Start(*WaterShower_02, engine::LocalX(215, 1.25f).Delay(0.5f).Then(*this, [this] {
    shell::DesignEvent(engine(), "PiggySixthToolStart");
    Water_Shower_Button_02->SetInteractable(true);
    Indication_Water_Shower_02->SetActive(true);
    StartVoiceOver("WaterShower_VoiceOver_Func");
  }));
}

void GamePlay_Piggy::Water_Shower_Button_Func_02() {
  Button_Sound->Play();
  Shower_Sound->Play();
  WaterShower_VoiceOver->Stop();
  // The name has to be the one given to StartVoiceOver in Move_Water_Tools_02, or the reminder
  // being stopped is not the one that was started.
  StopVoiceOver("WaterShower_VoiceOver_Func", WaterShower_VoiceOver);
  Indication_Water_Shower_02->SetActive(false);
  // Locked on the first press; a second press would start the rises again and run ShowerDone02
  // twice.
  Water_Shower_Button_02->SetInteractable(false);
  Water_Shower_Particles_02->object().SetActive(true);
  Water_Shower_Particles_02->Play();
  WaterShower_02_Layer->object().SetActive(true);
  SpriteMask_WaterLayer->SetActive(true);
  // The water rises in the tooth (two identical rises; the second one carries the next step).
  auto& tweens = scene().tweens();
  tweens.Start(WaterShower_02_Layer->object(), engine::LocalY(0, 3));
  tweens.Start(WaterShower_02_Layer->object(), engine::LocalY(0, 3).Then(*this, [this] { ShowerDone02(); }));
}

void GamePlay_Piggy::ShowerDone02() {
  Shower_Sound->Stop();
  Water_Shower_Particles_02->Stop();
  Water_Shower_Particles_02->object().SetActive(false);
  // Falls inside the shower's exit, which takes 1.75 s, so the celebration begins before the
  // second table is called.
  Invoke("Play_Task_Completion_Particles", 1.2f);
  auto& tweens = scene().tweens();
  // The shower already has this scale from its entry, so the tween changes nothing to see and acts
  // as a 0.7 s timer for the whoosh.
  tweens.Start(*WaterShower_02,
               engine::ScaleTo({-125, 125, 1}, 0.7f).Then(*this, [this] { Whoosh_Sound->Play(); }));
  tweens.Start(*WaterShower_02, engine::LocalX(1100, 1.25f).Delay(0.5f).Then(*this, [this] {
    shell::DesignEvent(engine(), "PiggySixthToolComplete");
    Table_02_Coming();
  }));
}

// ---- the second table ----

void GamePlay_Piggy::Table_02_Coming() {
  StartSequence(TableComingSteps());
}

Sequence GamePlay_Piggy::TableComingSteps() {
  Show_In_Game_Ads();
  co_await Wait(0.1f);
  auto& tweens = scene().tweens();
  // Both moves end together at 1 s: x takes the whole second, y starts at 0.5 s and takes the
  // other half. The tools are set up at the end of the y move, so none can be picked up from a
  // moving table.
  tweens.Start(*Table_02, engine::LocalX(0, 1).Then(*this, [this] { Table_Come_Sound->Play(); }));
  tweens.Start(*Table_02, engine::LocalY(-4.661f, 0.5f).Delay(0.5f).Then(*this, [this] {
    Tool_Holder_03->SetActive(true);
    // FadeTool gets true for the tool whose turn it is and false for those that wait or are done.
    FadeTool("StoneTool", true);
    FadeTool("WaxTool", false);
    FadeTool("StainRemover", false);
    MakeToolUsable(*StoneTool_Drag_Obj);
    shell::DesignEvent(engine(), "PiggySevenToolStart");
  }));
}

// ---- tool 7: the stone tool grinds the two stones away ----

void GamePlay_Piggy::StoneTool_Working() {
  StartSequence(StoneWorkSteps());
}

// The waits add up to 13.25 s, and each is matched by hand to the tweens started before it.
// Lengthening a tween means lengthening the wait that follows, since nothing here waits for a
// tween to finish.
Sequence GamePlay_Piggy::StoneWorkSteps() {
  auto& tweens = scene().tweens();
  // 0: the grinding starts, and the buzz every 0.25 s
  PlayWorkingSound(StoneTool_Sound);
  InvokeRepeating("Vibration_Invoke", 0.5f, 0.25f);
  Bar_StoneTool->object().SetActive(true);
  Bar_StoneTool->Do_Fade_In();
  co_await Wait(0.7f);
  // 1: the left stone
  tweens.Start(FillBar_StoneTool->object(), engine::FillTo(0.5f, 2.8f));
  StoneTool_Particles_Left->object().SetActive(true);
  StoneTool_Particles_Left->Play();
  // The bar's fill to one half, this stone's share, takes 2.8 s, so it is complete 0.2 s before
  // the grinding stops.
  co_await Wait(3);
  // 2: a pause to move over
  StoneTool_Sound->Stop();
  // The repeat has no end of its own, so each grinding phase pairs it with this cancel; without it
  // the buzz would go on through the pause.
  CancelInvoke("Vibration_Invoke");
  StoneTool_Particles_Left->Stop();
  StoneTool_Particles_Left->object().SetActive(false);
  // Faded out within 0.3 s, so that the jump to the other stone 0.7 s later is not seen.
  FadeObjects(StoneTool_WorkingObject_To_Fade, 0, 0.3f);
  co_await Wait(0.7f);
  // 3: the working tool turns to the right stone; the left one breaks into pieces that fall
  engine::GameObject& parent = *StoneTool_Working_Object_Parent;
  // Negating the current x mirrors the tool whatever its size, for example 1 becomes -1. It
  // depends on the present sign: running this line twice would turn the tool back to the left.
  parent.local_scale = {-parent.local_scale.x, parent.local_scale.y, 1};
  parent.local_position = {-0.24f, 0.31f, 1};
  tweens.Start(Stone_Image_Left->object(),
               engine::SpriteFade(0, 0.5f).Then(*this, [this] { Mini_Task_Done_Sound->Play(); }));
  for (engine::GameObject* piece : StoneTool_RigidBody_Left) piece->SetActive(true);
  co_await Wait(2.25f);
  // 4
  FadeObjects(StoneTool_WorkingObject_To_Fade, 1, 0.5f);
  co_await Wait(0.4f);
  // 5: the right stone
  tweens.Start(FillBar_StoneTool->object(), engine::FillTo(1, 2.8f));
  PlayWorkingSound(StoneTool_Sound);
  InvokeRepeating("Vibration_Invoke", 0.5f, 0.25f);
  StoneTool_Particles_Right->object().SetActive(true);
  StoneTool_Particles_Right->Play();
  co_await Wait(3);
  // 6
  Bar_StoneTool->Do_Fade_Out();
  StoneTool_Sound->Stop();
  CancelInvoke("Vibration_Invoke");
  StoneTool_Particles_Right->Stop();
  StoneTool_Particles_Right->object().SetActive(false);
  FadeObjects(StoneTool_WorkingObject_To_Fade, 0, 0.3f);
  co_await Wait(1.2f);
  // 7: the right stone breaks; the stone tool is back in its slot, done
  Bar_StoneTool->object().SetActive(false);
  tweens.Start(Stone_Image_Right->object(),
               engine::SpriteFade(0, 0.5f).Then(*this, [this] { Mini_Task_Done_Sound->Play(); }));
  for (engine::GameObject* piece : StoneTool_RigidBody_Right) piece->SetActive(true);
  StoneTool_Drag_Obj->SetActive(true);
  FadeTool("StoneTool", false);
  // No wait lies between showing the tool and placing it, so it does not appear first at its old
  // position.
  PutHome(*StoneTool_Drag_Obj);
  co_await Wait(1);
  // 8
  Play_Task_Completion_Particles();
  co_await Wait(1);
  // 9: the second water sucker comes
  Show_In_Game_Ads();
  shell::DesignEvent(engine(), "PiggySevenToolComplete");
  shell::DesignEvent(engine(), "PiggyEighthToolStart");
  tweens.Start(*WaterSucker_02,
               engine::ScaleTo({125, 125, 1}, 1.3f).Then(*this, [this] { Whoosh_Sound->Play(); }));
  // Arrives at 1.75 s like the shower, and again the button is unlocked only on arrival.
  tweens.Start(*WaterSucker_02, engine::LocalX(-150, 1.25f).Delay(0.5f).Then(*this, [this] {
    Water_Sucker_Button_02->SetInteractable(true);
    Indication_Water_Sucker_02->SetActive(true);
    StartVoiceOver("WaterSucker_VoiceOver_Func");
  }));
}

// ---- tool 8: the second water sucker drains the water and the stone pieces ----

void GamePlay_Piggy::Water_Sucker_Button_Func_02() {
  Button_Sound->Play();
  Water_Sucker_Sound->Play();
  WaterSucker_VoiceOver->Stop();
  StopVoiceOver("WaterSucker_VoiceOver_Func", WaterSucker_VoiceOver);
  Indication_Water_Sucker_02->SetActive(false);
  Water_Sucker_Button_02->SetInteractable(false);
  Water_Sucker_Particles_02->object().SetActive(true);
  Water_Sucker_Particles_02->Play();
  auto& tweens = scene().tweens();
  SpriteMask_WaterLayer->SetActive(true);
  // With the water visible only inside the mask, sinking to -4 makes it disappear at the mask's
  // edge, which looks like draining instead of a picture sliding down over the tooth.
  WaterShower_02_Layer->mask_interaction = engine::MaskInteraction::kVisibleInsideMask;
  tweens.Start(WaterShower_02_Layer->object(), engine::LocalY(-4, 4));
  // Emptied first so the fill to 1 shows the whole rise. It takes 4 s, the same as the sinking
  // water, and its end calls SuckerDone02.
  Sucker_Inside_Water_02->fill_amount = 0;
  for (auto* list : {&StoneTool_RigidBody_Left, &StoneTool_RigidBody_Right})
    for (engine::GameObject* piece : *list)
      if (piece->sprite()) tweens.Start(*piece, engine::SpriteFade(0, 1.5f));
  tweens.Start(Sucker_Inside_Water_02->object(),
               engine::FillTo(1, 4).Then(*this, [this] { SuckerDone02(); }));
}

// Pieces without a sprite were skipped by the fade, but all are switched off here, so none stays
// behind for the wax step.
void GamePlay_Piggy::SuckerDone02() {
  for (auto* list : {&StoneTool_RigidBody_Left, &StoneTool_RigidBody_Right})
    for (engine::GameObject* piece : *list) piece->SetActive(false);
  WaterShower_02_Layer->object().SetActive(false);
  SpriteMask_WaterLayer->SetActive(false);
  Water_Sucker_Sound->Stop();
  Water_Sucker_Particles_02->Stop();
  Water_Sucker_Particles_02->object().SetActive(false);
  // The sucker is gone at 1.75 s, and the wax tool then waits 0.15 s and 2.2 s before moving at
  // about 4.1 s. At 3.75 s the particles start just ahead of that.
  Invoke("Play_Task_Completion_Particles", 3.75f);
  auto& tweens = scene().tweens();
  tweens.Start(*WaterSucker_02,
               engine::ScaleTo({125, 125, 1}, 0.7f).Then(*this, [this] { Whoosh_Sound->Play(); }));
  tweens.Start(*WaterSucker_02, engine::LocalX(-1100, 1.25f).Delay(0.5f).Then(*this, [this] {
    shell::DesignEvent(engine(), "PiggyEighthToolComplete");
    Enable_WaxTool();
  }));
  // The water it sucked up goes away with it.
  tweens.Start(Sucker_Inside_Water_02->object(), engine::ImageFade(0, 1.25f).Delay(0.5f));
}

// ---- tool 9: the wax tool fills the crack ----

void GamePlay_Piggy::Enable_WaxTool() {
  StartSequence(EnableWaxToolSteps());
}

// The tool is made usable last, after its own animation, so the player cannot drag it while the
// animator is still moving it.
Sequence GamePlay_Piggy::EnableWaxToolSteps() {
  co_await Wait(0.15f);
  Show_In_Game_Ads();
  FadeTool("WaxTool", true);
  co_await Wait(2.2f);
  // The wax tool takes up its wax by itself first.
  Restart(*WaxTool_Initial_Animator);
  PlayWorkingSound(WaxTool_Sound);
  // A fixed time, not tied to the animation: a clip longer than 3.2 s would be cut off when the
  // animator is disabled below.
  co_await Wait(3.2f);
  WaxTool_Sound->Stop();
  WaxTool_Initial_Animator->SetEnabled(false);
  // Both colliders go off again when the wax has faded in; the one on Wax_Layer_Correct returns
  // for the stain remover.
  SetCollider(*Wax_Layer_Correct, true);
  SetCollider(Wax_Layer_Cracked->object(), true);
  MakeToolUsable(*WaxTool_Drag_Obj);
  shell::DesignEvent(engine(), "PiggyNinthToolStart");
}

void GamePlay_Piggy::Wax_Working() {
  StartSequence(WaxWorkSteps());
}

Sequence GamePlay_Piggy::WaxWorkSteps() {
  co_await Wait(0.1f);
  PlayWorkingSound(WaxTool_Sound);
  WaxTool_Working_Object->SetActive(true);
  if (engine::Animator* a = WaxTool_Working_Object->animator()) Restart(*a);
  // This 2.75 s fade times the whole job. Clearing up and the step to the next tool hang on its
  // end, so changing its length moves them along.
  scene().tweens().Start(Wax_Layer_Cracked->object(), engine::SpriteFade(1, 2.75f).Then(*this, [this] {
    WaxTool_Working_Object->SetActive(false);
    WaxTool_Sound->Stop();
    SetCollider(*Wax_Layer_Correct, false);
    SetCollider(Wax_Layer_Cracked->object(), false);
    FadeTool("WaxTool", false);
    PutHome(*WaxTool_Drag_Obj);
    // Enable_StainRemover waits 1.5 s before it lights its tool, so the celebration starts a
    // second ahead of it.
    Invoke("Play_Task_Completion_Particles", 0.5f);
    shell::DesignEvent(engine(), "PiggyNinthToolComplete");
    Enable_StainRemover();
  }));
}

// ---- tool 10: the stain remover polishes the wax, and the tooth is healthy ----

void GamePlay_Piggy::Enable_StainRemover() {
  StartSequence(EnableStainRemoverSteps());
}

Sequence GamePlay_Piggy::EnableStainRemoverSteps() {
  co_await Wait(1.5f);
  Show_In_Game_Ads();
  FadeTool("StainRemover", true);
  MakeToolUsable(*StainRemover_Drag_Obj);
  // WaxWorkSteps switched this collider off when it ended, so it has to be turned on again for
  // this tool.
  SetCollider(*Wax_Layer_Correct, true);
  shell::DesignEvent(engine(), "PiggyTenthToolStart");
}

void GamePlay_Piggy::StainRemover_Working() {
  StartSequence(StainRemoverWorkSteps());
}

Sequence GamePlay_Piggy::StainRemoverWorkSteps() {
  auto& tweens = scene().tweens();
  co_await Wait(0.1f);
  StainRemover_Working_Object->SetActive(true);
  if (engine::Animator* a = StainRemover_Working_Object->animator()) a->SetEnabled(true);
  Cavity_Tool_Sound->Stop();
  // Set before the 4 s wait, so the particles start 0.4 s before the tool goes home.
  Invoke("Play_Task_Completion_Particles", 3.6f);
  co_await Wait(4);
  StainRemover_Drag_Obj->SetActive(true);
  // The animator is stopped before the pose is reset, so that it does not write over the resting
  // pose.
  StainRemover_Initial_Animator->SetEnabled(false);
  StainRemover_Initial_Animator->ResetToDefaultPose();
  FadeTool("StainRemover", false);
  PutHome(*StainRemover_Drag_Obj);
  StainRemover_Working_Object->SetActive(false);
  // The healthy teeth take 1 s and the rotten ones half of that; the 1.5 s wait covers both before
  // the tools leave.
  FadeSprites(Rotten_Teeths_To_Fade, 0, 0.5f);
  FadeSprites(Healthy_Teeths_To_Fade, 1, 1);
  co_await Wait(1.5f);
  // The three tools jump off the second table, one per whoosh.
  CallOp("Play_Whoosh_Sound_01");
  JumpSlot(*Tool_Second_01, {-1.5f, -5, 0}, 0);
  JumpSlot(*Tool_Second_02, {0, -5, 0}, 0.23f);
  JumpSlot(*Tool_Second_03, {1.75f, -5, 0}, 0.46f);
  // The last tool starts at 0.46 s, which leaves it 0.74 s to fall before the table follows.
  co_await Wait(1.2f);
  // The table is at x 0 since its arrival, so this is a one-second timer for the sound. The
  // visible move is the next one, 5 units down from -4.661.
  tweens.Start(*Table_02, engine::LocalX(0, 1).Then(*this, [this] { Table_Come_Sound->Play(); }));
  tweens.Start(*Table_02, engine::LocalY(-9.661f, 0.5f));
  // Hidden since the pop-up opened, the mouth comes back before the close-up shrinks. Its teeth
  // turn white in 0.1 s, well within the 0.75 s closing, so the change is done by the time the
  // room is in view.
  Mouth_Open->SetActive(true);
  Mouth_Open->local_scale = {0.7f, 0.7f, 1};
  FadeSprites(Yellow_Teeth_To_Fade, 0, 0.1f);
  FadeSprites(White_Teeth_To_Fade, 1, 0.1f);
  shell::DesignEvent(engine(), "PiggyTenthToolComplete");
  shell::DesignEvent(engine(), "PiggyRootCanalComplete");
  PopUp_Close_Sound->Play();
  tweens.Start(*Root_Canal_PopUp, engine::ScaleTo({0, 0, 0}, 0.75f));
  // Called at once, without waiting for the pop-up to finish shrinking.
  Close_Mouth();
}

}  // namespace treatment
