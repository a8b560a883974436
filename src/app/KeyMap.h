#pragma once
#include <QString>
#include <Qt>

#include <vector>

class QKeyEvent;
class QWidget;

namespace kv {

// What a key of the main window does.
enum class KeyAction {
  None,
  PlayPause,
  RateUp,
  RateDown,
  Mute,
  VolumeUp,
  VolumeDown,
  Open,
  Help,
  NextVideoMode,
  FullScreen,
  LeaveFullScreen,
  NextEvent,
  PreviousEvent,
};

// The action of a key with its modifiers; None for a key the window leaves to its controls.
// Keys that switch something (play, mute, mode, windows) do nothing while held.
KeyAction ActionForKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false);
KeyAction ActionForKey(const QKeyEvent& event);

// Whether `focus` is a field that types text: it keeps its keys.
bool TakesText(const QWidget* focus);

// The rows of the key list: the keys as written on a keyboard and what they do, in `language`.
struct KeyListRow {
  QString keys;
  QString action;
};
std::vector<KeyListRow> KeyListRows(int language);

}  // namespace kv
