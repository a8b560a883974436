#pragma once
#include <QString>

namespace kv {

// The rows the playback control plays, in order: the main window's play list.
class PlayQueue {
 public:
  virtual ~PlayQueue() = default;
  virtual int GetSelectedItem() const = 0;    // -1 when none
  virtual QString PathAt(int row) const = 0;  // empty for a row out of range
  virtual int SelectNextItem() = 0;           // 0 when there is no next row, else 1
};

}  // namespace kv
