#pragma once
#include <QRect>

namespace kv {

// What the message box shows and does for one request, decided apart from the window.
struct MsgBoxPlan {
  bool showOk = true;
  bool showCancel = false;
  QRect okRect;
  QRect cancelRect;
  bool runsWork = false;   // no button at all: the box does its work and closes itself
  bool autoClose = false;  // closes itself with OK after kCloseDelayMs
};

inline constexpr int kSearchDelayMs = 500;
inline constexpr int kCloseDelayMs = 2000;

MsgBoxPlan PlanMessageBox(bool confirm, bool showOk, bool autoClose);

}  // namespace kv
