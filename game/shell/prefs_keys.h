/*
 * Names the stored preferences as shared string constants, so that readers and writers agree on
 * the spelling; changing a string loses sight of values already saved under the old one.
 */
#pragma once
// Every preference key of the game, as stored. A key never written reads 0 (or the empty string).

namespace shell::keys {

inline constexpr const char* kSettingButtonClicked = "Setting_Button_Clicked";
inline constexpr const char* kStartShowingAdsCounter = "Start_Showing_Ads_Counter";
inline constexpr const char* kSoundOnOff = "Sound_OnOff";
inline constexpr const char* kPrivacyPolicyAccepted = "PrivacyPolicy_Accepted";
inline constexpr const char* kPinguinPlayed = "Pinguin_Played";
inline constexpr const char* kPandaPlayed = "Panda_Played";
inline constexpr const char* kPiggyPlayed = "Piggy_Played";
inline constexpr const char* kSquirrelPlayed = "Squirrel_Played";
inline constexpr const char* kTavikFlow = "Tavik_Flow";
inline constexpr const char* kFlowCounter = "Character_Played_Counter_TavikFlow";
inline constexpr const char* kChimniButtonPressedValue = "Chimni_Button_Pressed_Value";
inline constexpr const char* kNotificationBool = "NotificationBool";
// MainMenuButtons shows its consent panel while this is 0; PrivacyPolicy_Accepted is a separate
// key.
inline constexpr const char* kPrivacy = "privacy";
// MainMenuButtons only reads this one; it does not set it when the rate-us panel closes.
inline constexpr const char* kRateUs = "rateus";

}  // namespace shell::keys
