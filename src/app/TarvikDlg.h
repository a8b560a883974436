#pragma once
#include "app/PlayList.h"
#include "playback/MapFollower.h"
#include "playback/PlaybackControl.h"
#include "playback/PlaybackView.h"
#include "playback/WorkingCopies.h"
#include "recording/EventFiles.h"
#include "recording/RecordingInfo.h"
#include "sdcard/SdDiscovery.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTreeView>
#include <QWidget>

#include <map>
#include <memory>

namespace kv {

class CBitmapSlider;
class CCarInfo;
class CProgramInfo;
class CMapDlg;
class CRouter;
class CDashboard;
class ExportActions;
class CSDDownLoad;
struct DashboardInputs;
class PlayerBase;
class SkinButton;
class VideoArea;
class VideoLayout;
class EventNavigator;
enum class KeyAction;
class VolumeWatcher;

// Where the 947 × 750 window goes on a screen: the top-left corner when the screen is tall enough,
// otherwise centred and moved up so that its bottom (and its buttons) stay on the screen.
QPoint MainWindowPlacement(const QRect& screen);

// The main window: two video areas, the play list, the seek bar, the transport and tool buttons
// and the dashboard. It owns the players and delegates to the playback control, the play list and
// the card discovery.
class CTarvikDlg final : public QWidget, public PlaybackView, public MapView {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CTarvikDlg)
 public:
  // The players are made by the caller (real ones in the program, fakes in tests) and owned here.
  CTarvikDlg(std::unique_ptr<PlayerBase> front, std::unique_ptr<PlayerBase> rear, QWidget* parent = nullptr);
  ~CTarvikDlg() override;

  PlaybackControl& Playback() { return *control_; }
  MapFollower& MapFollow() { return *mapFollower_; }
  PlayList& List() { return list_; }
  SdDiscovery& Sd() { return sd_; }
  RecordingInfo& Info() { return info_; }
  WorkingCopies& Copies() { return copies_; }
  PlayerBase& FrontPlayer() { return *front_; }
  PlayerBase& RearPlayer() { return *rear_; }
  VideoArea& FrontArea() { return *frontArea_; }
  VideoArea& RearArea() { return *rearArea_; }
  VideoLayout& Layout() { return *layout_; }
  EventNavigator& Events() { return *eventNav_; }
  // A key of the window's key map, as pressing it would run it.
  void RunKey(KeyAction action);
  bool Muted() const { return muted_; }
  SkinButton* Button(int id) const;
  QTreeView& ListView() { return *listView_; }
  CBitmapSlider& Slider() { return *slider_; }
  CDashboard& Dashboard() { return *dash_; }
  ExportActions& Exports() { return *exports_; }
  QLabel* DashLabel(int id) const;
  // What the dashboard paints from: the leading player's media and the pair's channels.
  DashboardInputs Inputs() const;

  // Applies the viewer settings (start-up and after the settings window saved).
  void LoadSettings();
  // After the settings window saved: the settings, tool tips, list headers and TYPE words again,
  // and when the language changed the pictures that carry words and the map and route windows.
  void ApplySettings(bool languageChanged);
  // The program information window (made at its first opening, then reused); null before.
  CProgramInfo* ProgramInfo() const { return programInfo_; }
  // After a viewer update the user agreed to: the closing sequence, then `program` starts once
  // this copy has let go of its data root.
  void RunNewViewer(const QString& program);
  // Loads files or folders given on the command line into the play list (folders: the front
  // recordings below them) and plays the first.
  void OpenPaths(const QStringList& paths);
  // The command of a button, as a click would run it.
  void Command(int id);
  // The map and route windows (null until first opened) and whether they are open (shown).
  CMapDlg* MapWindow() const;
  CRouter* RouteWindow() const;
  bool MapWindowOpen() const;
  // After the language changed: the open map and route windows take the new texts and page at
  // once; hidden ones do when they are next shown.
  void ReloadMapLanguage();

  // PlaybackView
  void ShowPlayButton(bool play) override;
  void SetTransportPlaying(bool playing) override;
  void ShowVideoAreas(bool front, bool rear) override;
  void SetSliderPos(int pos) override;
  void TimeTextsChanged() override;
  void ResetDashboard() override;
  void DrawDashboard() override;
  void UpdateInstruments(double seconds) override;
  void RefreshGraph() override;
  void ShowGraphColumnValues(int column) override;
  void RateChanged(float rate) override;
  void VolumeChanged(int level) override;
  void CopyProgress(qint64 done, qint64 total) override;
  void FocusPlayList() override;
  void Repaint() override;

  // MapView
  bool MapShown() const override;
  void LoadMapPage() override;
  void ShowMapPosition() override;
  void ShowMapOnline(bool online) override;

 Q_SIGNALS:
  // The language changed in the settings window (after the map and route windows took it).
  void LanguageChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void SetToolTips();
  void OnVolumeArrived(char letter, const QString& root);
  void OnVolumeRemoved(char letter, const QString& root);
  void VolumeChange(const QString& removedRoot);
  void SdCommand(int id);
  void Decryption();
  void OpenSettings();
  void OpenProgramInfo();
  void Close();
  void CopyDashLabels();
  void MapCommand();
  void RouteCommand();
  // CLOSE and the window's end: the playback's exit sequence, and nothing follows the map.
  bool Exit();
  void SetMuted(bool muted);
  void ShowKeyList();

  std::unique_ptr<PlayerBase> front_, rear_;
  RecordingInfo info_;
  EventList events_;
  WorkingCopies copies_;
  PlayList list_;
  SdDiscovery sd_;
  std::unique_ptr<PlaybackControl> control_;
  std::unique_ptr<MapFollower> mapFollower_;
  VideoArea* frontArea_ = nullptr;
  VideoArea* rearArea_ = nullptr;
  VideoLayout* layout_ = nullptr;
  EventNavigator* eventNav_ = nullptr;
  bool muted_ = false;  // M: the front player's sound is off; the volume level stays
  QTreeView* listView_ = nullptr;
  CBitmapSlider* slider_ = nullptr;
  QLabel* elapsedLabel_ = nullptr;
  QLabel* totalLabel_ = nullptr;
  std::map<int, QLabel*> dashLabels_;  // 1188–1194
  QProgressBar* copyProgress_ = nullptr;
  std::map<int, SkinButton*> buttons_;
  VolumeWatcher* volumes_ = nullptr;
  CDashboard* dash_ = nullptr;
  ExportActions* exports_ = nullptr;
  QPointer<CCarInfo> carInfo_;
  CProgramInfo* programInfo_ = nullptr;
  CSDDownLoad* sdWindow_ = nullptr;  // made on first use, kept for the drive it remembers
  QPointer<CMapDlg> mapDlg_;
  bool mapOpen_ = false;
  bool overlayCleared_ = false;  // the first recording of the run cleared the map's drawings
  QPointer<CRouter> router_;
  bool routeOpen_ = false;  // DRIVE opened it and its CLOSE has not run
  int markRoute_ = 1;
  bool closed_ = false;
};

}  // namespace kv
