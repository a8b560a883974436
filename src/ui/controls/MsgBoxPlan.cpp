#include "ui/controls/MsgBoxPlan.h"

namespace kv {

MsgBoxPlan PlanMessageBox(bool confirm, bool showOk, bool autoClose) {
  MsgBoxPlan plan;
  plan.showOk = showOk;
  plan.showCancel = confirm;
  // OK and Cancel side by side, or OK alone in the middle.
  plan.okRect = confirm ? QRect(160, 190, 80, 27) : QRect(200, 190, 80, 27);
  plan.cancelRect = QRect(248, 190, 80, 27);
  plan.runsWork = !confirm && !showOk;
  plan.autoClose = autoClose;
  return plan;
}

}  // namespace kv
