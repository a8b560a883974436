// The export window and the track save dialog, over a real camsim pair and FFmpeg's libraries.
#include "ui/export/ExportDlg.h"

#include "camsim/CameraFile.h"
#include "platform/Prompts.h"
#include "support/TempDir.h"
#include "ui/export/TrackExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kv {
namespace {

// Fixed start time of the recording pair. Its date and time begin the default export name,
// 20260307_142000.
const QDateTime kStart(QDate(2026, 3, 7), QTime(14, 20, 0), Qt::UTC);

class ExportWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FfmpegAvailable()) KV_SKIP_OR_FAIL_IN_CI("no ffmpeg");
    // A six-second pair of 320×180 front and rear files is written under card/.
    PairOptions o;
    o.front = QSize(320, 180);
    o.rear = QSize(320, 180);
    o.seconds = 6;
    if (!WriteRecordingPair(home_.File(QStringLiteral("card")), kStart, o))
      KV_SKIP_OR_FAIL_IN_CI("no test pair: " + CamSimError().toStdString());
    // The source names only the front file of the pair.
    source_.front = home_.File(QStringLiteral("card/") + RecordingFileName(0, kStart));
  }

  test::TempHome home_;  // the data root, so the EXPORT folder is made here
  ExportSource source_;
};

// The window's choices reach the engine; the default file lands in a private EXPORT folder; the
// export runs while the window (and so the main window's event loop) keeps going.
TEST_F(ExportWindowTest, ExportsTheMarkedRangeIntoTheExportFolder) {
  CExportDlg window;
  source_.fromSeconds = 1.0;
  source_.toSeconds = 2.5;
  window.SetSource(source_);
  // The default name is the start time followed by the range 1.0–2.5 s, placed in EXPORT under the
  // test home.
  EXPECT_EQ(window.FileEdit()->text(), home_.File(QStringLiteral("EXPORT/20260307_142000_1.0-2.5s.mp4")));
  window.LayoutBox()->setCurrentIndex(1);  // inset
  window.SizeBox()->setCurrentIndex(2);    // 720p
  window.OverlayBox()->setChecked(false);
  // Request reads the window's current choices; size index 2 gives 1280×720.
  const ExportRequest r = window.Request();
  EXPECT_EQ(r.layout, ExportLayout::Inset);
  EXPECT_EQ(r.size, QSize(1280, 720));
  EXPECT_FALSE(r.overlay);
  EXPECT_DOUBLE_EQ(r.toSeconds, 2.5);

  // Each ExportEnded signal carries a status and a message, and the message is printed when the
  // status check fails.
  QSignalSpy ended(&window, &CExportDlg::ExportEnded);
  window.ExportButton()->click();
  // While the export runs, Export is disabled and Cancel stays enabled.
  EXPECT_FALSE(window.ExportButton()->isEnabled());
  EXPECT_TRUE(window.CancelButton()->isEnabled());
  ASSERT_TRUE(test::WaitFor([&] { return !ended.isEmpty(); }, 120000));
  EXPECT_EQ(ended[0][0].toInt(), static_cast<int>(ExportStatus::Done))
      << ended[0][1].toString().toStdString();
  EXPECT_EQ(window.ProgressBar()->value(), 100);
  EXPECT_TRUE(QFileInfo(r.output).isFile());
  struct stat st {};
  // The EXPORT folder must have mode 0700, so only its owner can open it.
  ASSERT_EQ(::stat(QFile::encodeName(home_.File(QStringLiteral("EXPORT"))).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ExportWindowTest, CancelAndCloseLeaveNoFile) {
  // The same cancel check runs once through the Cancel button and once by closing the window.
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "cancel");
    CExportDlg window;
    window.SetSource(source_);
    QSignalSpy ended(&window, &CExportDlg::ExportEnded);
    window.ExportButton()->click();
    if (close)
      window.close();
    else
      window.CancelButton()->click();
    ASSERT_TRUE(test::WaitFor([&] { return !ended.isEmpty(); }, 120000));
    // A very fast machine may finish first; then the file is whole, never half.
    if (ended[0][0].toInt() == static_cast<int>(ExportStatus::Cancelled)) {
      // Hidden files are counted too, so any leftover partial file would fail the check.
      EXPECT_TRUE(QDir(home_.File(QStringLiteral("EXPORT")))
                      .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                      .isEmpty());
    }
  }
}

TEST_F(ExportWindowTest, TrackGoesThroughTheSaveDialog) {
  TrackSegment segment{QStringLiteral("drf0.mp4"),
                       {{37.5, 127.0, QDateTime(), 30}, {37.6, 127.1, QDateTime(), 40}}};
  ScriptedPrompts prompts;
  ScopedPrompts scope(prompts);
  // Three save-dialog answers are queued: an empty one that gives up, a .kml path, and a path with
  // no suffix.
  prompts.saveAnswers = {QString(), home_.File(QStringLiteral("track.kml")),
                         home_.File(QStringLiteral("track"))};
  // The first answer is empty, so this call saves nothing and returns an empty path even though a
  // default was offered.
  EXPECT_TRUE(
      SaveTrackFile({segment}, QStringLiteral("t"), home_.File(QStringLiteral("EXPORT/t.gpx"))).isEmpty());
  ASSERT_EQ(SaveTrackFile({segment}, QStringLiteral("t"), {}), home_.File(QStringLiteral("track.kml")));
  QFile kml(home_.File(QStringLiteral("track.kml")));
  ASSERT_TRUE(kml.open(QIODevice::ReadOnly));
  QXmlStreamReader reader(&kml);
  QString coordinates;
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"coordinates")
      coordinates = reader.readElementText();
  EXPECT_FALSE(reader.hasError());
  // KML coordinates are longitude, latitude and altitude, with seven decimals each.
  EXPECT_EQ(coordinates, QStringLiteral("127.0000000,37.5000000,0 127.1000000,37.6000000,0"));
  // No suffix: GPX.
  EXPECT_EQ(SaveTrackFile({segment}, QStringLiteral("t"), {}), home_.File(QStringLiteral("track.gpx")));
  // Each of the three calls asked the save dialog once.
  ASSERT_EQ(prompts.asked.size(), 3u);
  EXPECT_EQ(prompts.asked[0].kind, ScriptedPrompts::Asked::SaveFile);
}

}  // namespace
}  // namespace kv
