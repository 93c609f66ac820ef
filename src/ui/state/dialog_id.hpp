#pragma once
// The modal dialogs. A route's usage guide has the route's number as its id.
#include <cstdint>

#include "ui/state/routes.hpp"

namespace quarro::ui {

enum class DialogId : std::uint8_t {
  GuideHome = 0,
  GuideReview = 3,
  GuideDrills = 5,
  GuideInsights = 6,
  GuideMe = 7,
  GuideCharts = 8,
  GuideWorkbench = 9,
  GuideProgress = 10,
  Statement = 11,
  EndPractice = 12,
  LoginWait = 13,
  LoginImport = 14,
  Profile = 15,
  Logout = 16,
};

inline constexpr DialogId kDialogStatement = DialogId::Statement;
inline constexpr DialogId kDialogEndPractice = DialogId::EndPractice;
inline constexpr DialogId kDialogLoginWait = DialogId::LoginWait;
inline constexpr DialogId kDialogLoginImport = DialogId::LoginImport;
inline constexpr DialogId kDialogProfile = DialogId::Profile;
inline constexpr DialogId kDialogLogout = DialogId::Logout;

// The usage guide of a route.
constexpr DialogId guide_dialog(Route r) { return static_cast<DialogId>(r); }

// The route whose usage guide the dialog is (the ids up to the last route), as usage_guide takes it.
constexpr int dialog_guide_route(DialogId d) { return static_cast<int>(d); }
constexpr bool is_guide_dialog(DialogId d) { return static_cast<int>(d) <= static_cast<int>(Route::Progress); }

}  // namespace quarro::ui
