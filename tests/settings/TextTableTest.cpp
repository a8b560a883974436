/*
 * Tests the two-language text table. TextEntry(n, language) reads entry n of a flat array of
 * kTextCount entries. Each TextTable stands for a group that starts at a fixed entry.
 * GetTextIn(table, index, language) reads the entry at start plus index, and GetText does the same
 * in the language set by SetLanguage. SetLanguage stores global state, so the fixture restores
 * Korean after every test. The cases cover group starts, shared and empty entries, matching line
 * breaks, the fallback to English, and indexes that leave a group or the array.
 */
#include "settings/TextTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <set>

// Readable failure output for QString comparisons.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kv {
namespace {

// Builds a QString from a UTF-16 literal, so the Korean expected texts compare exactly.
QString Q(const char16_t* s) {
    return QString::fromUtf16(s);
}

// Counts only the line feeds before the first other character: "\n\nab\n" gives 2.
int LeadingBreaks(const QString& s) {
    int n = 0;
    while (n < s.size() && s[n] == u'\n')
        ++n;
    return n;
}

// Every test that switches the language leaves it as the program starts: Korean.
class TextTableTest : public ::testing::Test {
protected:
    // Tests call SetLanguage, which changes the language for every later test, so each test ends
    // back on the starting Korean.
    void TearDown() override { SetLanguage(kKorean); }
};

TEST_F(TextTableTest, GroupsStartAtTheirEntries) {
    struct Case {
        const char* name;
        const TextTable* table;
        int index;
        int entry;
        const char16_t* english;
    };
    // Each row pairs a group and index with the absolute entry they must reach. For example, the
    // route group starts at 150, so its index 7 is entry 157.
    const Case cases[] = {
        {"buttons", &kTextButtons, 0, 0, u"Ok"},
        {"languages", &kTextLanguages, 0, 6, u"한국어"},
        {"map", &kTextMap, 0, 13, u"Map View"},
        {"file password", &kTextFilePassword, 0, 15, u"Input File Password"},
        {"viewer setup", &kTextViewerSetup, 0, 18, u"Setup Viewer"},
        {"sd password", &kTextSdPassword, 0, 36, u"Setup File Password"},
        {"device setup", &kTextDeviceSetup, 0, 44, u"Setup Folder:"},
        {"detail search", &kTextDetailSearch, 0, 72, u"Detail Search"},
        {"sd window", &kTextSdWindow, 0, 78, u"Make play list,SD format and check"},
        {"wrong password", &kTextWrongPassword, 0, 118, u"Wrong Password"},
        {"wrong password text", &kTextWrongPassword, 1, 119,
         u"\nThe passowrd is incorrect.\n\nPlease input correct password."},
        {"download", &kTextDownload, 0, 121, u"Downloading Files..."},
        {"program info", &kTextProgramInfo, 0, 125, u"Kestrivane"},
        {"list headers", &kTextListHeaders, 0, 137, u"Driving"},
        {"list header file name", &kTextListHeaders, 8, 145, u"FILE NAME"},
        {"route", &kTextRoute, 0, 150, u"Route Map"},
        {"route stopped time", &kTextRoute, 7, 157, u"Stopped Duartion"},
        {"tooltips", &kTextTooltips, 0, 170, u"Stop"},
        {"messages", &kTextMessages, 0, 208, u"\nThere is no printer."},
        {"message 13", &kTextMessages, 13, 221, u"\nPlease connect SD card."},
        {"message 33", &kTextMessages, 33, 241, u"\nThe file is illegal file."},
        {"message 56", &kTextMessages, 56, 264,
         u"nFormat is failed.\nPlease check other application is accessing the SD memory."},
        {"message 58", &kTextMessages, 58, 266,
         u"\nSD checking is processing.Please wait until checking is finished."},
        {"event report", &kTextEventReport, 0, 267, u"Event Report"},
        {"event report print", &kTextEventReport, 7, 274, u"Print"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same text must come from the group lookup and from the flat entry, in both
        // languages.
        EXPECT_EQ(GetTextIn(*c.table, c.index, kEnglish), Q(c.english));
        EXPECT_EQ(TextEntry(c.entry, kEnglish), Q(c.english));
        EXPECT_EQ(GetTextIn(*c.table, c.index, kKorean), TextEntry(c.entry, kKorean));
        // A Korean entry must never be empty, even where the English one is shown.
        EXPECT_FALSE(TextEntry(c.entry, kKorean).isEmpty());
    }
}

TEST_F(TextTableTest, MessageFollowsTheCurrentLanguage) {
    SetLanguage(kEnglish);
    // GetText takes no language argument; it reads the one SetLanguage last stored.
    EXPECT_EQ(GetText(kTextMessages, 13), QStringLiteral("\nPlease connect SD card."));

    SetLanguage(kKorean);
    const QString korean = GetText(kTextMessages, 13);
    EXPECT_EQ(korean, TextEntry(221, kKorean));
    EXPECT_FALSE(korean.isEmpty());
    // The Korean message must differ from the English one, so this proves the switch took effect.
    EXPECT_NE(korean, QStringLiteral("\nPlease connect SD card."));
}

TEST_F(TextTableTest, SharedAndEmptyEntries) {
    // The shared entries, 6 to 12, 69, 70 and 125, read the same in both languages. The empty
    // entries, 169 and 207, are empty in both.
    const std::set<int> shared = {6, 7, 8, 9, 10, 11, 12, 69, 70, 125};
    const std::set<int> empty = {169, 207};
    EXPECT_EQ(TextEntry(125, kKorean), QStringLiteral("Kestrivane"));
    EXPECT_EQ(TextEntry(125, kEnglish), QStringLiteral("Kestrivane"));

    // Walks every entry so a newly added text cannot skip its translation.
    for (int n = 0; n < kTextCount; ++n) {
        SCOPED_TRACE(n);
        const QString english = TextEntry(n, kEnglish);
        const QString korean = TextEntry(n, kKorean);
        if (empty.count(n)) {
            EXPECT_TRUE(english.isEmpty());
            EXPECT_TRUE(korean.isEmpty());
        } else if (shared.count(n)) {
            EXPECT_FALSE(english.isEmpty());
            EXPECT_EQ(korean, english);
        } else {
            // Every other text is translated, not copied over.
            EXPECT_FALSE(english.isEmpty());
            EXPECT_FALSE(korean.isEmpty());
            EXPECT_NE(korean, english);
        }
    }
}

TEST_F(TextTableTest, KoreanKeepsTheLineBreaks) {
    // Messages are laid out by their breaks: a leading one spaces the text from the
    // box's top, and the message box adds the detail after the last line.
    for (int n = 0; n < kTextCount; ++n) {
        SCOPED_TRACE(n);
        const QString english = TextEntry(n, kEnglish);
        const QString korean = TextEntry(n, kKorean);
        // Both the leading count and the total count of line feeds must match English for every
        // entry.
        EXPECT_EQ(LeadingBreaks(korean), LeadingBreaks(english));
        EXPECT_EQ(korean.count(u'\n'), english.count(u'\n'));
    }
}

TEST_F(TextTableTest, StoredLanguageOtherThanKoreanReadsEnglish) {
    struct Case {
        int stored;
        int expected;
    };
    // A stored 0 reads as Korean. Every other value reads as English, including -1 and 99, which
    // name no language.
    const Case cases[] = {{0, kKorean}, {1, kEnglish}, {kTaiwanese, kEnglish},
                          {kRussian, kEnglish}, {-1, kEnglish}, {99, kEnglish}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SetLanguage(c.stored);
        EXPECT_EQ(GetLanguage(), c.expected);
        EXPECT_EQ(GetText(kTextTooltips, 0), TextEntry(170, c.expected));
        // GetTextIn and TextEntry map a raw stored value the same way GetLanguage does.
        EXPECT_EQ(GetTextIn(kTextButtons, 1, c.stored), TextEntry(1, c.expected));
        EXPECT_EQ(TextEntry(1, c.stored), TextEntry(1, c.expected));
    }
    EXPECT_EQ(TextEntry(1, kEnglish), QStringLiteral("Cancel"));
    EXPECT_NE(TextEntry(1, kKorean), TextEntry(1, kEnglish));
}

// A group index is added to the group's start without being limited to the group. Only the whole
// array's bounds give an empty text.
TEST_F(TextTableTest, IndexMayRunPastAGroupButNotPastTheArray) {
    struct Case {
        const char* name;
        const TextTable* table;
        int index;
        int entry;  // -1: outside the array, empty text
    };
    // For example, route 20 is 150 + 20 = 170, the first tooltip. Messages -208 is 208 - 208 = 0.
    // Event report kTextCount - 267 lands one past the last entry.
    const Case cases[] = {
        {"route into tooltips", &kTextRoute, 20, 170},
        {"buttons into language names", &kTextButtons, 7, 7},
        {"buttons to the last entry", &kTextButtons, kTextCount - 1, kTextCount - 1},
        {"messages back into tooltips", &kTextMessages, -2, 206},
        {"messages back to the first entry", &kTextMessages, -208, 0},
        {"past the last entry", &kTextEventReport, kTextCount - 267, -1},
        {"buttons past the last entry", &kTextButtons, kTextCount, -1},
        {"before the first entry", &kTextButtons, -1, -1},
        {"huge index", &kTextMessages, INT_MAX, -1},
        {"huge negative index", &kTextMessages, INT_MIN, -1},
    };
    for (int language : {kKorean, kEnglish}) {
        SetLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(language);
            // An entry of -1 in a case means the expected text is an empty QString.
            const QString expected = c.entry < 0 ? QString() : TextEntry(c.entry, language);
            EXPECT_EQ(GetText(*c.table, c.index), expected);
            EXPECT_EQ(GetTextIn(*c.table, c.index, language), expected);
            if (c.entry >= 0)
                EXPECT_FALSE(expected.isEmpty());
            else
                EXPECT_TRUE(GetText(*c.table, c.index).isEmpty());
        }
    }
    // Spells out the route-into-tooltips case: entry 170 in English.
    EXPECT_EQ(GetTextIn(kTextRoute, 20, kEnglish), QStringLiteral("Stop"));

    // TextEntry on its own gives empty text for -1, kTextCount and the int extremes.
    for (int entry : {-1, kTextCount, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(entry);
        EXPECT_TRUE(TextEntry(entry, kKorean).isEmpty());
        EXPECT_TRUE(TextEntry(entry, kEnglish).isEmpty());
    }
}

}  // namespace
}  // namespace kv
