// The settings window saved over the main window: its texts switch language at once.
#include "app/PlayList.h"
#include "app/TarvikDlg.h"
#include "platform/Prompts.h"
#include "player/VideoPlayer.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "support/TempDir.h"
#include "ui/controls/SkinButton.h"
#include "ui/controls/SkinLayout.h"
#include "ui/settings/EnvSet.h"

#include <QComboBox>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::TempHome;

// Builds a real settings window over a live main window and checks that saving retranslates the
// main window in place, and that LanguageChanged fires only when the language really differs.
TEST(SettingsWindowTest, SavingAnotherLanguageSwitchesTheMainWindowAtOnce) {
  TempHome home;
  ScriptedPrompts prompts;
  ScopedPrompts scope(prompts);
  // Starting from language 0 makes the first save(1) a real change, so reloads reaches exactly 1
  // there.
  WriteViewerSettingInt(QLatin1String(setting::kLanguage), 0);
  CTarvikDlg window(std::make_unique<CVideoPlayer>(Channel::Front),
                    std::make_unique<CVideoPlayer>(Channel::Rear));
  int reloads = 0;
  QObject::connect(&window, &CTarvikDlg::LanguageChanged, [&] { ++reloads; });
  const auto header = [&](int c) { return window.List().Model()->headerData(c, Qt::Horizontal).toString(); };
  EXPECT_EQ(window.Button(button::kPlay)->toolTip(), TextEntry(171, 0));
  EXPECT_EQ(header(4), TextEntry(145, 0));
  // The row is added before any switch, so the later check shows an existing row's type column
  // being retranslated.
  window.List().AddPlayItem(QStringLiteral("/card/Event/drf0_20261114_081500.mp4"));
  EXPECT_EQ(window.List().Model()->item(0, PlayList::kColType)->text(), TextEntry(138, 0));

  // Each call makes a fresh CEnvSet, picks the language through its combo box named "language" and
  // saves; the callback passes the changed flag to ApplySettings.
  const auto save = [&](int language) {
    CEnvSet settings(
        window.Playback().Volume(), [&](bool changed) { window.ApplySettings(changed); }, &window);
    settings.findChild<QComboBox*>(QStringLiteral("language"))->setCurrentIndex(language);
    settings.OnSave();
  };
  save(1);
  EXPECT_EQ(GetLanguage(), 1);
  EXPECT_EQ(window.Button(button::kPlay)->toolTip(), QStringLiteral("Play"));
  EXPECT_EQ(window.Button(button::kPrint)->toolTip(), QStringLiteral("Print Screen"));
  EXPECT_EQ(window.Button(button::kEnv)->toolTip(), QStringLiteral("Setup Viewer"));
  // Header columns 0 to 4 map to text entries 141 to 145, matching entry 145 for column 4 checked
  // earlier.
  for (int c = 0; c < 5; ++c) EXPECT_EQ(header(c), TextEntry(141 + c, 1)) << c;
  EXPECT_EQ(window.List().Model()->item(0, PlayList::kColType)->text(), QStringLiteral("Event"));
  EXPECT_EQ(reloads, 1);

  save(1);  // the same language again: nothing needs reloading
  EXPECT_EQ(reloads, 1);
  save(0);
  EXPECT_EQ(window.Button(button::kPlay)->toolTip(), TextEntry(171, 0));
  EXPECT_EQ(reloads, 2);
  // Puts the stored language back to 0 so later tests start from it.
  SetLanguage(0);
}

}  // namespace
}  // namespace kv
