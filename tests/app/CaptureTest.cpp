// CAPTURE and PRINT of the main window with real players on small camsim pairs.
#include "app/Capture.h"
#include "app/PlayList.h"
#include "app/TarvikDlg.h"
#include "app/VideoArea.h"
#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "player/VideoPlayer.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "support/TempDir.h"
#include "ui/controls/SkinLayout.h"

#include "camsim/CameraFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::TempHome;
using test::WaitFor;

// Each test gets a fresh temporary home, scripted prompts and a main window with real players,
// built only when a test first asks for it.
class CaptureTest : public ::testing::Test {
 protected:
  // Set once for the whole suite, before any player in these tests is created.
  static void SetUpTestSuite() { qputenv("KESTRIVANE_VLC_ARGS", "--aout=dummy"); }

  void SetUp() override {
    // The recording pairs are written by camsim, so every test skips when ffmpeg is not on the
    // search path.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
      GTEST_SKIP() << "ffmpeg is needed";
    // Language 1 makes the messages the English ones the tests compare with; the capture folder
    // and the card drive E both point into the temporary home.
    WriteViewerSettingInt(QLatin1String(setting::kLanguage), 1);
    WriteViewerSetting(QLatin1String(setting::kCaptureFolder), home.File(QStringLiteral("shots")));
    qputenv("KESTRIVANE_DRIVES", ("E=" + home.File(QStringLiteral("card"))).toUtf8());
  }
  void TearDown() override {
    // The window and its players go first, while the drive mapping and prompts they use still
    // exist; the language is then put back to 0.
    window.reset();
    qunsetenv("KESTRIVANE_DRIVES");
    SetLanguage(0);
  }

  // A 160×90 front and 128×72 rear pair; the front path.
  QString Pair(bool withRear = true) {
    PairOptions o;
    o.front = QSize(160, 90);
    o.rear = QSize(128, 72);
    o.seconds = 8;
    o.fps = 10;
    o.withRear = withRear;
    EXPECT_TRUE(WriteRecordingPair(home.File(QStringLiteral("card/Verizivi")),
                                   QDateTime(QDate(2026, 11, 14), QTime(8, 15, 0), Qt::UTC), o));
    // The timestamp passed above forms this file name; the rear file of the pair is named with
    // drf1 instead of drf0.
    return home.File(QStringLiteral("card/Verizivi/drf0_20261114_081500.mp4"));
  }

  CTarvikDlg& Window() {
    if (!window) {
      // Created once per test and shown, so later calls reuse the same window and players.
      window = std::make_unique<CTarvikDlg>(std::make_unique<CVideoPlayer>(Channel::Front),
                                            std::make_unique<CVideoPlayer>(Channel::Rear));
      window->show();
    }
    return *window;
  }

  // Plays `path` until both present channels show pictures.
  void Play(const QString& path) {
    CTarvikDlg& w = Window();
    w.List().LoadChosenFiles({path});
    ASSERT_TRUE(
        WaitFor([&] { return w.Playback().Loaded() && w.Playback().Playing() && !w.Playback().Busy(); }));
    // An absent channel counts as showing pictures, so a pair without rear waits only for the
    // front.
    ASSERT_TRUE(WaitFor([&] {
      return (!w.Playback().FrontPresent() || w.FrontArea().FramesShown() > 2) &&
             (!w.Playback().RearPresent() || w.RearArea().FramesShown() > 2);
    }));
  }

  bool Playing() {
    CTarvikDlg& w = Window();
    const auto on = [](PlayerBase& p, bool present) {
      // An absent channel is not asked for its state, so a front-only pair can still count as
      // playing.
      return !present || p.GetState() == PlayerState::Playing;
    };
    return w.Playback().Playing() && on(w.FrontPlayer(), w.Playback().FrontPresent()) &&
           on(w.RearPlayer(), w.Playback().RearPresent());
  }

  int Asked(ScriptedPrompts::Asked::Kind kind) const {
    return static_cast<int>(
        std::count_if(prompts.asked.begin(), prompts.asked.end(),
                      [kind](const ScriptedPrompts::Asked& a) { return a.kind == kind; }));
  }

  // Members are destroyed in reverse order: the window first, then the scope, and only then the
  // prompts it points at.
  TempHome home;
  ScriptedPrompts prompts;
  ScopedPrompts scope{prompts};
  std::unique_ptr<CTarvikDlg> window;
};

TEST_F(CaptureTest, CapturesEachChannelAsPngAtTheVideosOwnSizeAndResumes) {
  Play(Pair());
  CTarvikDlg& w = Window();
  w.Command(button::kCapture);  // CAPTURE while playing
  // Sorted by name, so the drf0 picture comes before drf1 and lines up with the sizes below.
  const QStringList files = QDir(home.File(QStringLiteral("shots"))).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 2) << files.join(u',').toStdString();
  // A picture is named after its video file with "_0000" and two digits added before ".png".
  const QRegularExpression name(QStringLiteral("^drf[01]_20261114_081500\\.mp4_0000\\d\\d\\.png$"));
  const QSize sizes[] = {{160, 90}, {128, 72}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(name.match(files[i]).hasMatch()) << files[i].toStdString();
    const QString path = home.File(QStringLiteral("shots/") + files[i]);
    EXPECT_TRUE(TempHome::Read(path).startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(QImage(path).size(), sizes[i]);
    // Of the permission bits checked, only the owner's read and write may be set.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  // The folder was made for the pictures: the user's only.
  EXPECT_EQ(QFileInfo(home.File(QStringLiteral("shots"))).permissions() & 0x7077,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString message = prompts.MessageTexts().join(u'|');
  EXPECT_TRUE(message.startsWith(QStringLiteral("\nThe capture data is saved in below folder.")));
  EXPECT_TRUE(message.contains(files[0]) && message.contains(files[1]));
  // Capturing while playing pauses the players, so playback must come back on its own within 3
  // seconds.
  ASSERT_TRUE(WaitFor([&] { return Playing(); }, 3000));

  // Paused, it stays paused.
  w.Command(button::kPause);
  ASSERT_TRUE(WaitFor([&] { return w.FrontPlayer().GetState() == PlayerState::Paused; }, 3000));
  // A capture while paused still takes both pictures but must not start playback.
  EXPECT_EQ(Capture(w.Playback(), w.FrontPlayer(), w.RearPlayer()).TakePictures().size(), 2);
  EXPECT_FALSE(w.Playback().Playing());
  EXPECT_EQ(w.FrontPlayer().GetState(), PlayerState::Paused);
}

TEST_F(CaptureTest, APairWithoutRearCapturesOnePicture) {
  Play(Pair(false));
  CTarvikDlg& w = Window();
  const QStringList saved = Capture(w.Playback(), w.FrontPlayer(), w.RearPlayer()).TakePictures();
  ASSERT_EQ(saved.size(), 1);
  EXPECT_TRUE(saved[0].contains(QStringLiteral("drf0_")));
  // Only the front picture is named in the message; no line starts with a rear file name.
  EXPECT_FALSE(prompts.MessageTexts().join(u'|').contains(u'\n' + QStringLiteral("drf1")));
}

TEST_F(CaptureTest, NothingOpenDoesNothing) {
  CTarvikDlg& w = Window();
  w.Command(button::kCapture);
  w.Command(button::kPrint);
  // With no recording loaded, neither command shows a message or a printer dialog.
  EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(CaptureTest, PrintsOneDocumentPerChannelAfterOneDialog) {
  Play(Pair());
  CTarvikDlg& w = Window();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setOutputFileName(home.File(QStringLiteral("out.pdf")));
  // The scripted printer dialog answers with this PDF printer; setting it to null below makes the
  // dialog cancel.
  prompts.printer = &printer;

  w.Command(button::kPrint);  // PRINT while playing
  EXPECT_EQ(Asked(ScriptedPrompts::Asked::ChoosePrinter), 1);
  // One dialog serves both channels: the front goes to the chosen file and the rear to the same
  // name with "_rear" added.
  for (const char* name : {"out.pdf", "out_rear.pdf"}) {
    const QByteArray pdf = TempHome::Read(home.File(QString::fromLatin1(name)));
    EXPECT_TRUE(pdf.startsWith("%PDF")) << name;
    // One A4 page each (595 × 842 points).
    const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 (\\d+)(\\.\\d+)? (\\d+)"));
    const auto m = box.match(QString::fromLatin1(pdf));
    ASSERT_TRUE(m.hasMatch()) << name;
    EXPECT_NEAR(m.captured(1).toInt(), 595, 1);
    EXPECT_NEAR(m.captured(3).toInt(), 842, 1);
    // The trailing newline or space keeps "/Type /Pages" from being counted, so exactly one page
    // object must exist.
    EXPECT_EQ(QString::fromLatin1(pdf).count(QStringLiteral("/Type /Page\n")) +
                  QString::fromLatin1(pdf).count(QStringLiteral("/Type /Page ")),
              1)
        << name;
  }
  // The chosen file name is given back to the printer after the rear document was printed.
  EXPECT_EQ(printer.outputFileName(), home.File(QStringLiteral("out.pdf")));
  EXPECT_FALSE(QFile::exists(PrintFilePath()));
  ASSERT_TRUE(WaitFor([&] { return Playing(); }, 3000));

  // A cancelled print dialog prints nothing and resumes.
  prompts.printer = nullptr;
  EXPECT_EQ(Capture(w.Playback(), w.FrontPlayer(), w.RearPlayer()).Print(), 0);
  EXPECT_EQ(Asked(ScriptedPrompts::Asked::ChoosePrinter), 2);
  EXPECT_FALSE(QFile::exists(PrintFilePath()));
  ASSERT_TRUE(WaitFor([&] { return Playing(); }, 3000));
}

// The picture fills the page's width or height, centred, also on a page smaller than it.
TEST(CapturePageTest, PictureFillsTheWidthOrTheHeightOfThePage) {
  QImage picture(160, 90, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // The red picture is 16:9. The 600×800 page should be filled across its width with a band about
  // 337 high. The 900×300 page should be filled in height about 533 wide. The 100×400 page,
  // narrower than the picture, should still be filled across its 100 pixels.
  const QSize pages[] = {{600, 800}, {900, 300}, {100, 400}};
  for (const QSize& size : pages) {
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
      QPainter painter(&page);
      ASSERT_TRUE(Capture::DrawPage(painter, page.rect(), picture));
    }
    int left = size.width(), right = -1, top = size.height(), bottom = -1;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        if (qRed(page.pixel(x, y)) > 200 && qGreen(page.pixel(x, y)) < 60) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    const bool fullWidth = left == 0 && right == size.width() - 1;
    const bool fullHeight = top == 0 && bottom == size.height() - 1;
    EXPECT_TRUE(fullWidth || fullHeight) << size.width() << "x" << size.height();
    // Centred means the margins on opposite sides differ by at most one pixel.
    EXPECT_LE(std::abs(left - (size.width() - 1 - right)), 1);
    EXPECT_LE(std::abs(top - (size.height() - 1 - bottom)), 1);
    EXPECT_NEAR(double(right - left + 1) / (bottom - top + 1), 16.0 / 9.0, 0.05);
  }
  QImage page(10, 10, QImage::Format_RGB32);
  QPainter painter(&page);
  // A null picture draws nothing and reports failure.
  EXPECT_FALSE(Capture::DrawPage(painter, page.rect(), QImage()));
}

}  // namespace
}  // namespace kv
