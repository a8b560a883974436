#pragma once

#include <QString>

#include <array>

namespace kv {

inline constexpr int kTextCount = 284;

enum LanguageIndex : int {
  kKorean = 0,
  kEnglish = 1,
  kJapanese = 2,
  kChinese = 3,
  kRussian = 4,
  kTaiwanese = 5,
  kPortuguese = 6
};

// A group of texts: per language, a pointer to the group's first entry; only Korean and English exist.
using TextTable = std::array<const char16_t* const*, 7>;

extern const TextTable kTextButtons;        // entry 0, 6 texts
extern const TextTable kTextLanguages;      // 6
extern const TextTable kTextMap;            // 13
extern const TextTable kTextFilePassword;   // 15
extern const TextTable kTextViewerSetup;    // 18
extern const TextTable kTextSdPassword;     // 36
extern const TextTable kTextDeviceSetup;    // 44
extern const TextTable kTextDetailSearch;   // 72
extern const TextTable kTextSdWindow;       // 78
extern const TextTable kTextWrongPassword;  // 118
extern const TextTable kTextDownload;       // 121
extern const TextTable kTextProgramInfo;    // 125
extern const TextTable kTextListHeaders;    // 137
extern const TextTable kTextRoute;          // 150
extern const TextTable kTextTooltips;       // 170
extern const TextTable kTextMessages;       // 208 (message N is entry 208 + N)
extern const TextTable kTextEventReport;    // 267
extern const TextTable kTextUpdate;         // 275: the update window's own texts

// The texts of the key list window (F1), outside the numbered table.
enum KeyText : int {
  kKeyListTitle,
  kKeyListKeyHeading,
  kKeyListActionHeading,
  kKeyListClose,
  kKeyPlayPause,
  kKeyRate,
  kKeyMute,
  kKeyVolume,
  kKeyGraphStep,
  kKeyEvents,
  kKeyVideoMode,
  kKeyFullScreen,
  kKeyLeaveFullScreen,
  kKeyOpen,
  kKeyHelp,
  kKeyTextCount
};
// Korean for language 0, English for any other.
QString GetKeyText(KeyText text, int language);

// Any stored value other than 0 becomes English (1): only two tables exist.
void SetLanguage(int index);
int GetLanguage();

// Text i of a group in the current language. i may run past the group's end into
// the following entries (callers rely on the fixed order); an index that leaves the
// whole array gives an empty string.
QString GetText(const TextTable& table, int i);
// The same for a given language; any language other than 0 reads English.
QString GetTextIn(const TextTable& table, int i, int language);
// Whole-array access by entry number; out of range gives an empty string.
QString TextEntry(int entry, int language);

}  // namespace kv
