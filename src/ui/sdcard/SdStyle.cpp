/*
 * Builds the style sheet for the SD windows by appending extra rules to the common dialog sheet.
 * The extra rules cover tab panes and tabs, check boxes, radio buttons, date and time editors,
 * list widgets, progress bars and disabled buttons.
 */
#include "ui/sdcard/SdStyle.h"

#include "ui/controls/DialogStyle.h"

namespace kv {

QString SdDialogStyleSheet() {
  // The extra rules come after the base sheet, so where both match a widget equally specifically,
  // these rules apply.
  return DialogStyleSheet() +
         QStringLiteral(
             "QTabWidget::pane { background-color: #2c2f35; border: 1px solid #3a3e45; border-radius: 4px; }"
             "QTabBar::tab { color: #8b9098; background-color: #202328; border: 1px solid #3a3e45;"
             "  padding: 5px 16px; margin-right: 2px; border-top-left-radius: 4px; border-top-right-radius: "
             "4px; }"
             "QTabBar::tab:selected { color: #e6e8eb; background-color: #2c2f35; border-bottom-color: "
             "#e8913a; }"
             "QCheckBox, QRadioButton { color: #e6e8eb; }"
             "QDateEdit, QTimeEdit { color: #e6e8eb; background-color: #15171a; border: 1px solid #3a3e45;"
             "  border-radius: 3px; padding: 3px 5px; }"
             "QListWidget { color: #e6e8eb; background-color: #15171a; border: 1px solid #3a3e45; }"
             "QProgressBar { color: #e6e8eb; background-color: #15171a; border: 1px solid #3a3e45;"
             "  border-radius: 3px; text-align: center; }"
             "QProgressBar::chunk { background-color: #e8913a; }"
             "QPushButton:disabled { color: #8b9098; }");
}

}  // namespace kv
