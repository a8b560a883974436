#pragma once
#include <QString>

namespace kv {

// Style sheets that give the program's own dialogs the skin's dark look.
QString DialogStyleSheet();
// The message box: white text on its grey brush.
QString MessageButtonStyleSheet();

}  // namespace kv
