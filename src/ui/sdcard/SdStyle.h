#pragma once
#include <QString>

namespace kv {

// The dialog look with what the card windows add: tab pages, check boxes, radio buttons,
// date and time pickers, the output list and the progress bar.
QString SdDialogStyleSheet();

}  // namespace kv
