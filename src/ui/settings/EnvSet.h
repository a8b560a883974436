#pragma once
#include "settings/EnvSetValues.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLineEdit;

namespace kv {

// The settings window: capture and decryption folders, language, route markers and their
// interval, speed unit. Save writes the settings file and has the main window apply it at once.
class CEnvSet final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CEnvSet)
 public:
  // `volumeLevel` is written back with the rest; `applied` runs after the save with whether the
  // language changed (the main window reloads its settings, texts and pictures).
  CEnvSet(int volumeLevel, std::function<void(bool languageChanged)> applied, QWidget* parent = nullptr);

  // The two "Open" buttons: a folder from the folder dialog; a cancelled dialog changes nothing.
  void OnOpenCaptureFolder();
  void OnOpenDecryptionFolder();
  // "Save": writes the eight keys, applies them, says so and closes with OK.
  void OnSave();

  // The values as the controls show them.
  EnvSetValues Values() const;

 private:
  void Show(const EnvSetValues& values);

  int volumeLevel_;
  std::function<void(bool)> applied_;
  EnvSetValues values_;
  int languageAtOpen_ = 0;
  QLineEdit* captureEdit_ = nullptr;
  QLineEdit* decryptionEdit_ = nullptr;
  QComboBox* language_ = nullptr;
  QComboBox* interval_ = nullptr;
  QButtonGroup* marker_ = nullptr;
  QButtonGroup* speed_ = nullptr;
};

}  // namespace kv
