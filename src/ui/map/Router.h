#pragma once
#include "map/DrivingLog.h"
#include "map/ReverseGeocoder.h"
#include "map/RouteTrace.h"
#include "platform/NamedTimers.h"
#include "ui/map/WebPage.h"

#include <QWidget>

#include <map>
#include <thread>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTreeWidget;

namespace kv {

class CWebBrowser20;
class SdDiscovery;

// The driving-route window: opens a driving log of the card, lists its trips, shows a trip's
// statistics and route on the map page, and traces the trip record by record with the date,
// time, position and address of each point.
class CRouter final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CRouter)
 public:
  enum TimerId : int {
    TIMER_END_POINTS = 256,  // 10 ms after a trip is chosen: its ends and its line
    TIMER_TRACE = 512,       // one tracing step
    TIMER_LOAD_PAGE = 1024,  // 1.5 s after the window opened: the map page
  };

  // `sd` knows the card in use (the first log is looked for in its Setup folder).
  explicit CRouter(SdDiscovery& sd, QWidget* parent = nullptr);
  ~CRouter() override;

  // Captions, labels and units in the current language, and the page of that language.
  void ApplyLanguage();
  void LoadMapPage();

  // The commands, as their buttons run them.
  void OpenDrivingLog();
  // The part of OPEN after the file dialog. The log is read on a worker (the largest takes about
  // a second); LogOpened says when its trips show. A read still running is given up.
  void OpenLogFile(const QString& path);
  void SelectTrip(int row);
  void Play();
  void Pause();
  void SetSpeed(int item);
  void OnSliderMoved(int pos);
  void SetMarkerHidden(bool hidden);
  void SetTimeShown(bool shown);
  void CaptureWindow();
  void PrintWindow();
  void CloseWindow();

  bool Reading() const { return reading_; }
  const DrivingLog& Log() const { return log_; }
  const TraceCursor& Cursor() const { return cursor_; }
  int SelectedTrip() const { return selectedTrip_; }
  // The track of a trip of the open log through the save dialog (its context menu); the file
  // written, empty when none.
  QString ExportTripTrack(int row);
  bool Tracing() const { return tracing_; }
  bool TimerRunning(int id) const { return timers_.Running(id); }
  int TraceIntervalMs() const { return intervalMs_; }
  QLabel* Text(int id) const;
  QPushButton* Button(int id) const;
  QSlider* Slider() const { return slider_; }
  QTreeWidget* TripList() const { return trips_; }
  QLabel* Caption() const { return caption_; }
  CWebPage& Page() { return page_; }
  CWebBrowser20& Browser() { return *browser_; }
  ReverseGeocoder& Geocoder() { return *geocoder_; }
  // The whole window as it shows now.
  QImage Picture();

 Q_SIGNALS:
  // The page finished loading and was attached (or not).
  void PageAttached(bool ok);
  // CLOSE ran: the main window clears its flags and plays again.
  void Closed();
  // A read OpenLogFile started ended and shows (false: not a log, its message shown). A read
  // given up by CLOSE or another open never reports.
  void LogOpened(bool read);

 protected:
  void timerEvent(QTimerEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  enum class PointKind { Start, End, Middle };
  void CreateControls();
  void ResetState();
  void ResetTrace();
  void ShowEndPoints();
  void ShowRoute();
  void RedrawTrip();
  void LayOutButtons();
  void AddTracePoint(PointKind kind);
  void TraceStep(bool withInfo);
  void TraceTick();
  void UpdateTripInfo();
  void ShowTraceTexts();
  void FillTripList();
  void StopReading();
  void SetReading(bool reading);
  void OnLogRead(int generation, bool read, DrivingLog& log);
  void OnDocumentComplete();
  const DrivingLogRecord* CurrentRecord() const;
  void ShowLookUpNotice(const QString& host);

  SdDiscovery& sd_;
  NamedTimers timers_{*this};
  CWebBrowser20* browser_ = nullptr;
  CWebPage page_;
  ReverseGeocoder* geocoder_ = nullptr;

  DrivingLog log_;
  int selectedTrip_ = -1;
  TraceCursor cursor_;
  int intervalMs_ = 100;
  bool tracing_ = false;
  bool markerHidden_ = false, timeShown_ = false;
  bool folderOffered_ = false;
  bool fileDialogOpen_ = false;
  bool reading_ = false;
  bool rowChosenByPress_ = false;  // a press made a row current; its click is not another choice
  QStringList lastTraced_;         // the tracing marker's last fields, for a page loaded anew
  int readGeneration_ = 0;         // a result of an older read is dropped
  int languageApplied_ = -1;
  CardUser user_;
  QString date_, time_, latitude_, longitude_, address1_, address2_;

  QLabel* caption_ = nullptr;
  QTreeWidget* trips_ = nullptr;
  QComboBox* speed_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* notice_ = nullptr;         // where addresses are looked up
  std::map<int, QLabel*> texts_;     // result texts and unit labels by control id
  std::map<int, QLabel*> captions_;  // static captions by text entry
  std::map<int, QPushButton*> buttons_;
  // Reads into a log of its own and hands it over by a queued call; joined before the window's
  // data go.
  std::jthread reader_;
};

}  // namespace kv
