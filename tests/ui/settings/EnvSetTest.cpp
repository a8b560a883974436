/*
 * Tests the viewer setup window, which loads VIEWER_SETUP from the settings file under a temporary
 * home and shows it in named widgets. It takes folders from scripted folder dialogs and, on save,
 * writes eight keys and calls the apply callback with whether anything changed. StoredLines reads
 * the written file back so tests can compare exact key order and values. Tests change the global
 * language, so TearDown resets it to 0.
 */
#include "ui/settings/EnvSet.h"

#include "common/Messages.h"
#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "support/TempDir.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::TempHome;

class EnvSetTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLanguage(0); }

  // The keys of VIEWER_SETUP with their values, in file order.
  QStringList StoredLines() const {
    QStringList lines;
    bool inSection = false;
    for (const QString& line : QString::fromUtf8(TempHome::Read(SettingsFilePath())).split(u'\n')) {
      const QString t = line.trimmed();
      if (t.startsWith(u'[')) inSection = t == QStringLiteral("[VIEWER_SETUP]");
      else if (inSection && !t.isEmpty()) lines << t;
    }
    return lines;
  }

  template <typename T>
  T* Find(CEnvSet& w, const char* name) {
    // Unlike the SD fixture's Child, a missing widget gives nullptr without recording a failure.
    return w.findChild<T*>(QString::fromLatin1(name));
  }

  TempHome home;
  ScriptedPrompts prompts;
  ScopedPrompts scope{prompts};
  // The changed flag passed to each apply call, in call order.
  std::vector<bool> applied;
};

TEST_F(EnvSetTest, SaveWritesTheEightKeysInOrderAndAppliesThem) {
  SetLanguage(0);
  // As the main window does: the settings (and with them the language) are applied.
  CEnvSet window(7, [&](bool changed) {
    applied.push_back(changed);
    SetLanguage(LoadViewerPreferences().language);
  });
  EXPECT_EQ(Find<QLineEdit>(window, "captureFolder")->text(), DefaultCaptureFolder());
  // Language 0 shows the Korean entry, and the interval list has seven entries with index 1
  // chosen.
  EXPECT_EQ(Find<QComboBox>(window, "language")->currentText(), QStringLiteral("한국어"));
  EXPECT_EQ(Find<QComboBox>(window, "interval")->count(), 7);
  EXPECT_EQ(Find<QComboBox>(window, "interval")->currentIndex(), 1);

  // A chosen folder replaces the text; a cancelled dialog keeps it.
  prompts.folderAnswers = {QStringLiteral("/srv/shots"), QString()};
  window.OnOpenCaptureFolder();
  window.OnOpenDecryptionFolder();
  EXPECT_EQ(prompts.asked.at(0).text, GetText(kTextMessages, kMsgSelectCaptureFolder).trimmed());
  EXPECT_EQ(Find<QLineEdit>(window, "captureFolder")->text(), QStringLiteral("/srv/shots"));
  EXPECT_EQ(Find<QLineEdit>(window, "decryptionFolder")->text(), DefaultDecryptionFolder());
  Find<QComboBox>(window, "language")->setCurrentIndex(1);
  Find<QComboBox>(window, "interval")->setCurrentIndex(4);
  Find<QRadioButton>(window, "markerOff")->setChecked(true);
  Find<QRadioButton>(window, "speedMile")->setChecked(true);
  window.OnSave();

  // Save writes all eight keys in this order. markerOff gives MARK_ROUTE_ONOFF=0 and speedMile
  // gives SPEED_UNIT=0.
  EXPECT_EQ(StoredLines(), (QStringList{
                               QStringLiteral("SD_DOWN_FOLDER=") + DefaultSdFolder(),
                               QStringLiteral("CAPTURE_FOLDER=/srv/shots"),
                               QStringLiteral("DECRYPTION_FOLDER=") + DefaultDecryptionFolder(),
                               QStringLiteral("LANGUAGE=1"),
                               QStringLiteral("MARK_ROUTE_ONOFF=0"),
                               QStringLiteral("ROUTE_INTERVAL=4"),
                               QStringLiteral("VOLUME=7"),
                               QStringLiteral("SPEED_UNIT=0"),
                           }));
  // The language changed, so apply gets true. It sets English before the confirmation is shown, so
  // the confirmation text is English.
  EXPECT_EQ(applied, std::vector<bool>{true});
  EXPECT_EQ(window.result(), QDialog::Accepted);
  ASSERT_FALSE(prompts.MessageTexts().isEmpty());
  EXPECT_TRUE(prompts.MessageTexts().back().startsWith(QStringLiteral("\nThe setup data is saved successfully.")))
      << "the message is in the language just saved";
}

TEST_F(EnvSetTest, OpensWithTheStoredValuesAndTheCurrentLanguage) {
  home.Write(QStringLiteral("Env_Setup.txt"),
             "[VIEWER_SETUP]\nLANGUAGE=5\nMARK_ROUTE_ONOFF=0\nROUTE_INTERVAL=6\nSPEED_UNIT=0\n"
             "DECRYPTION_FOLDER=/data/plain\n");
  SetLanguage(5);  // any stored index other than 0 reads English
  CEnvSet window(5, [&](bool changed) { applied.push_back(changed); });
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Setup Viewer"));
  EXPECT_EQ(Find<QComboBox>(window, "language")->currentText(), QStringLiteral("ENGLISH"));
  // The stored interval 6 selects the seventh entry, "20 Seconds".
  EXPECT_EQ(Find<QComboBox>(window, "interval")->currentText(), QStringLiteral("20 Seconds"));
  EXPECT_TRUE(Find<QRadioButton>(window, "markerOff")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>(window, "speedMile")->isChecked());
  EXPECT_EQ(Find<QLineEdit>(window, "decryptionFolder")->text(), QStringLiteral("/data/plain"));
  EXPECT_TRUE(Find<QLineEdit>(window, "captureFolder")->isReadOnly());

  window.OnSave();  // unchanged: the language is stored as 1 and nothing reloads its language
  EXPECT_TRUE(StoredLines().contains(QStringLiteral("LANGUAGE=1")));
  // The stored 5 is written back as 1, yet apply gets false.
  EXPECT_EQ(applied, std::vector<bool>{false});
}

// A relative folder (from the dialog, or stored by hand) would write wherever the viewer was
// started: the window shows the default for a stored one and never takes one from the dialog.
TEST_F(EnvSetTest, RelativeFoldersAreNeitherShownNorTaken) {
  // A relative capture folder and an empty decryption folder are both replaced by the defaults
  // when shown.
  home.Write(QStringLiteral("Env_Setup.txt"), "[VIEWER_SETUP]\nCAPTURE_FOLDER=shots\nDECRYPTION_FOLDER=\n");
  CEnvSet window(5, [&](bool changed) { applied.push_back(changed); });
  EXPECT_EQ(Find<QLineEdit>(window, "captureFolder")->text(), DefaultCaptureFolder());
  EXPECT_EQ(Find<QLineEdit>(window, "decryptionFolder")->text(), DefaultDecryptionFolder());
  // Both dialog answers are relative, so both fields keep their defaults, and Save writes the
  // defaults.
  prompts.folderAnswers = {QStringLiteral("relative/shots"), QStringLiteral("plain")};
  window.OnOpenCaptureFolder();
  window.OnOpenDecryptionFolder();
  EXPECT_EQ(Find<QLineEdit>(window, "captureFolder")->text(), DefaultCaptureFolder());
  EXPECT_EQ(Find<QLineEdit>(window, "decryptionFolder")->text(), DefaultDecryptionFolder());
  window.OnSave();
  EXPECT_TRUE(StoredLines().contains(QStringLiteral("CAPTURE_FOLDER=") + DefaultCaptureFolder()));
  EXPECT_TRUE(StoredLines().contains(QStringLiteral("DECRYPTION_FOLDER=") + DefaultDecryptionFolder()));
}

// A stored marker interval outside the list is the user's file, not the window's to mend: it is
// written back as it was unless the user picks an entry.
TEST_F(EnvSetTest, AnIntervalOutsideTheListIsKeptUnlessChosen) {
  struct Case {
    const char* stored;
    int picked;  // -1: left alone
    const char* written;
  };
  const Case cases[] = {
      {"9", -1, "ROUTE_INTERVAL=9"},
      {"-3", -1, "ROUTE_INTERVAL=-3"},
      {"9", 2, "ROUTE_INTERVAL=2"},
      {"4", -1, "ROUTE_INTERVAL=4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    home.Write(QStringLiteral("Env_Setup.txt"),
               QByteArray("[VIEWER_SETUP]\nROUTE_INTERVAL=") + c.stored + "\n");
    CEnvSet window(5, [](bool) {});
    auto* interval = Find<QComboBox>(window, "interval");
    const int stored = QByteArray(c.stored).toInt();
    // A stored value from 0 to 6 selects that entry; any other value leaves no selection (-1). For
    // example, "9" shows -1 and is still written back as 9.
    EXPECT_EQ(interval->currentIndex(), stored >= 0 && stored < 7 ? stored : -1);
    // Choosing entry 2 replaces an out-of-range stored value.
    if (c.picked >= 0) interval->setCurrentIndex(c.picked);
    window.OnSave();
    EXPECT_TRUE(StoredLines().contains(QString::fromLatin1(c.written)))
        << StoredLines().join(u' ').toStdString();
  }
}

TEST_F(EnvSetTest, CancelWritesNothing) {
  CEnvSet window(5, [&](bool changed) { applied.push_back(changed); });
  Find<QComboBox>(window, "language")->setCurrentIndex(1);
  // Cancel writes no settings file and never calls apply.
  window.reject();
  EXPECT_FALSE(QFile::exists(SettingsFilePath()));
  EXPECT_TRUE(applied.empty());
}

}  // namespace
}  // namespace kv
