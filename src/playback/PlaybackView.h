#pragma once
#include <QtGlobal>

namespace kv {

// What the playback control changes on the screen; the main window implements it, tests record it.
class PlaybackView {
 public:
  virtual ~PlaybackView() = default;
  virtual void ShowPlayButton(bool play) = 0;          // true: PLAY shown, PAUSE hidden
  virtual void SetTransportPlaying(bool playing) = 0;  // the transport buttons' playing or idle images
  virtual void ShowVideoAreas(bool front, bool rear) = 0;
  virtual void SetSliderPos(int pos) = 0;
  virtual void TimeTextsChanged() = 0;
  virtual void ResetDashboard() = 0;  // a new recording is about to be opened, or none is open
  virtual void DrawDashboard() = 0;   // the recording now open
  virtual void UpdateInstruments(double seconds) = 0;
  virtual void RefreshGraph() = 0;
  virtual void ShowGraphColumnValues(int column) = 0;
  virtual void RateChanged(float rate) = 0;
  virtual void VolumeChanged(int level) = 0;
  virtual void CopyProgress(qint64 done, qint64 total) = 0;
  virtual void FocusPlayList() = 0;
  virtual void Repaint() = 0;
};

}  // namespace kv
