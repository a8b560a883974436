/*
 * Builds the two style sheets as string literals, so each call returns the same rules. Dialogs
 * apply them with setStyleSheet, and a caller may append rules of its own to the dialog sheet, as
 * the key list does for its table.
 */
#include "ui/controls/DialogStyle.h"

namespace kv {

// One colour marks focus, hover and text selection in fields, lists and buttons, so the active
// control stands out on the dark background. The default button gets a darker border until it
// takes the focus; the :focus rule comes later with equal specificity, so it wins.
QString DialogStyleSheet() {
  return QStringLiteral(
      "QDialog { background-color: #25282d; }"
      "QLabel, QGroupBox { color: #e6e8eb; }"
      "QGroupBox { border: 1px solid #3a3e45; border-radius: 5px; margin-top: 12px; padding: 8px; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; }"
      "QLineEdit, QComboBox { color: #e6e8eb; background-color: #15171a; border: 1px solid #3a3e45;"
      "  border-radius: 3px; padding: 3px 5px; selection-background-color: #e8913a; }"
      "QLineEdit:focus, QComboBox:focus { border-color: #e8913a; }"
      "QComboBox QAbstractItemView { color: #e6e8eb; background-color: #15171a;"
      "  selection-background-color: #e8913a; }"
      "QPushButton { color: #ffffff; background-color: #3a3e45; border: 1px solid #4d525a;"
      "  border-radius: 4px; padding: 4px 14px; min-width: 64px; }"
      "QPushButton:hover { background-color: #484d55; border-color: #e8913a; }"
      "QPushButton:pressed { background-color: #1d1f23; }"
      "QPushButton:default { border-color: #8a5a2c; }"
      "QPushButton:focus { border-color: #e8913a; }"
      // A button that cannot be pressed now must look it.
      "QPushButton:disabled { color: #7d828a; background-color: #2c2f35; border-color: #3a3e45; }");
}

// Only buttons get rules here: the message box paints its own background picture, so this sheet is
// set on each button and not on the window.
QString MessageButtonStyleSheet() {
  return QStringLiteral(
      "QPushButton { color: #ffffff; background-color: rgb(106,109,113); border: 1px solid rgb(138,141,146);"
      "  border-radius: 4px; }"
      "QPushButton:hover { background-color: rgb(122,125,130); border-color: #e8913a; }"
      "QPushButton:pressed { background-color: rgb(84,87,91); }"
      "QPushButton:focus { border-color: #e8913a; }");
}

}  // namespace kv
