/*
 * Turns main-window keystrokes into KeyActions, tells whether the focused widget should keep its
 * keys, and builds the key-list rows for the help text. ActionForKey strips the keypad and Shift
 * modifiers first. Ctrl is then accepted only for O, and any other modifier yields None. Step
 * actions such as rate, volume and event paging may repeat while a key is held, but toggles fire
 * only on the first press. The QKeyEvent overload forwards the event's key, modifiers and repeat
 * flag.
 */
#include "app/KeyMap.h"

#include "settings/TextTable.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kv {

KeyAction ActionForKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
  // The keypad's keys count as the same keys; Shift is what types "+" on many keyboards.
  const Qt::KeyboardModifiers mods = modifiers & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  // Ctrl with any key but O, or a held Ctrl+O, gives None. Because Shift is masked, Ctrl+Shift+O
  // still opens.
  if (mods == Qt::ControlModifier) return key == Qt::Key_O && !autoRepeat ? KeyAction::Open : KeyAction::None;
  // Alt or Meta, alone or with Ctrl, reaches this line and gives None.
  if (mods != Qt::NoModifier) return KeyAction::None;
  // Steps may repeat while the key is held.
  switch (key) {
    case Qt::Key_Plus:
    // Key_Equal covers the unshifted key that carries "+" on many layouts.
    case Qt::Key_Equal:
      return KeyAction::RateUp;
    case Qt::Key_Minus:
      return KeyAction::RateDown;
    case Qt::Key_Up:
      return KeyAction::VolumeUp;
    case Qt::Key_Down:
      return KeyAction::VolumeDown;
    case Qt::Key_PageDown:
      return KeyAction::NextEvent;
    case Qt::Key_PageUp:
      return KeyAction::PreviousEvent;
    default:
      break;
  }
  // Toggle keys held down are ignored: only the first press of Space, M, F1, V, F or Esc acts.
  if (autoRepeat) return KeyAction::None;
  switch (key) {
    case Qt::Key_Space:
      return KeyAction::PlayPause;
    case Qt::Key_M:
      return KeyAction::Mute;
    case Qt::Key_F1:
      return KeyAction::Help;
    case Qt::Key_V:
      return KeyAction::NextVideoMode;
    case Qt::Key_F:
      return KeyAction::FullScreen;
    case Qt::Key_Escape:
      return KeyAction::LeaveFullScreen;
    default:
      return KeyAction::None;
  }
}

KeyAction ActionForKey(const QKeyEvent& event) {
  return ActionForKey(event.key(), event.modifiers(), event.isAutoRepeat());
}

// A null focus keeps no keys, so the window handles them.
bool TakesText(const QWidget* focus) {
  if (focus == nullptr) return false;
  // Line edits and spin boxes always type text.
  if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus)) return true;
  // A combo box keeps keys only when its text is editable. A fixed list leaves them to the window.
  if (const auto* combo = qobject_cast<const QComboBox*>(focus)) return combo->isEditable();
  // Read-only text views leave their keys to the window, so Space and the like still work there.
  if (const auto* text = qobject_cast<const QTextEdit*>(focus)) return !text->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) return !plain->isReadOnly();
  return false;
}

std::vector<KeyListRow> KeyListRows(int language) {
  // Each row's action text is looked up in `language`. The key texts stay the same in every
  // language.
  const auto text = [language](KeyText t) { return GetKeyText(t, language); };
  return {
      {QStringLiteral("Space"), text(kKeyPlayPause)},
      {QStringLiteral("+  /  -"), text(kKeyRate)},
      {QStringLiteral("Up  /  Down"), text(kKeyVolume)},
      {QStringLiteral("M"), text(kKeyMute)},
      {QStringLiteral("Left  /  Right"), text(kKeyGraphStep)},
      {QStringLiteral("Page Down  /  Page Up"), text(kKeyEvents)},
      {QStringLiteral("V"), text(kKeyVideoMode)},
      {QStringLiteral("F"), text(kKeyFullScreen)},
      {QStringLiteral("Esc"), text(kKeyLeaveFullScreen)},
      {QStringLiteral("Ctrl+O"), text(kKeyOpen)},
      {QStringLiteral("F1"), text(kKeyHelp)},
  };
}

}  // namespace kv
