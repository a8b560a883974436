/*
 * Drives each WidgetPrompts call against the real Qt window it opens. Before each call the test
 * arms WhenModal, whose polling timer finds the modal window once the call has opened it and acts
 * as the user with clicks, keys and field edits. The test then checks the value the call returns.
 * The fixture forces English for the test and restores the earlier language afterwards. Its
 * Watchdog ends a dialog that is still modal at a fifteen-second tick, so a broken script fails
 * instead of blocking. The tests cover the message box, both password windows, the card password
 * window, the drive chooser and Qt's folder, file and print dialogs.
 */
#include "ui/controls/WidgetPrompts.h"

#include "ui/controls/MsgBox.h"
#include "common/TextTable.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace kv {
namespace {

// Runs `action` on the modal window as soon as one (other than `skip`) is on the screen; the
// window opens inside the call under test, so the action is set up before it.
void WhenModal(std::function<void(QWidget*)> action, QWidget* skip = nullptr) {
  // The timer has no parent and deletes itself through deleteLater after firing, so each WhenModal
  // runs its action at most once.
  auto* poll = new QTimer;
  poll->setInterval(10);
  // The action is moved into the lambda, so the timer owns the only copy of it.
  QObject::connect(poll, &QTimer::timeout, [poll, action = std::move(action), skip] {
    QWidget* w = QApplication::activeModalWidget();
    // Ticks before the window exists, ticks where only `skip` (an outer box) is modal, and a
    // window not yet shown are all passed over; polling goes on every 10 ms.
    if (!w || w == skip || !w->isVisible()) return;
    // The timer is stopped before the action runs because an action may open a nested modal loop,
    // as the inner Message call in MessageWhileTheBoxIsOpenGetsABoxOfItsOwn does; a timer still
    // running inside that loop would fire the same action again.
    poll->stop();
    poll->deleteLater();
    action(w);
  });
  poll->start();
}

template <typename T>
T* Child(QWidget* w, const char* name) {
  // findChild searches the widget's descendants by object name. A missing child is recorded as a
  // non-fatal failure that names it, and null comes back.
  T* child = w->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

void Click(QWidget* w, const char* button) {
  // Nothing is pressed when the button was not found; the failure has already been recorded by
  // Child.
  if (auto* b = Child<QPushButton>(w, button)) QTest::mouseClick(b, Qt::LeftButton);
}

// A window a broken test left open is closed, so the test fails instead of hanging.
class Watchdog {
 public:
  Watchdog() {
    // The interval repeats, so each 15-second tick checks again for a stuck window.
    timer_.setInterval(15000);
    QObject::connect(&timer_, &QTimer::timeout, [] {
      // Only a QDialog can be ended here. done(-1) gives a result that differs from the 0 and 1
      // the tests expect, so the checks after the call also fail.
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ADD_FAILURE() << "a window stayed open: " << d->metaObject()->className();
        d->done(-1);
      }
    });
    timer_.start();
  }

 private:
  // The timer is a member, so it stops when the fixture is destroyed and watches only one test.
  QTimer timer_;
};

class WidgetPromptsTest : public ::testing::Test {
 protected:
  // The language is saved before English is forced because the tests compare English captions.
  // Tests may switch language again, as in the first message-box test, and the destructor restores
  // the saved value in every case.
  WidgetPromptsTest() : language_(GetLanguage()) { SetLanguage(kEnglish); }
  ~WidgetPromptsTest() override { SetLanguage(language_); }

  WidgetPrompts prompts;
  Watchdog watchdog;

 private:
  int language_;
};

// The text is fixed, so MessageWhileTheBoxIsOpenGetsABoxOfItsOwn can compare the outer box's text
// against a fresh Request.
MessageRequest Request(bool confirm, bool showOk, bool autoClose = false, std::function<void()> work = {}) {
  MessageRequest r;
  r.text = QStringLiteral("\nDo you want to remove all items ?\n\n");
  r.confirm = confirm;
  r.showOk = showOk;
  r.autoClose = autoClose;
  r.work = std::move(work);
  return r;
}

// ---- message box ----

TEST_F(WidgetPromptsTest, QuestionEndsWithOneForOkAndZeroForCancelOrEscape) {
  // Each case gives the language in force when the box opens, the user's answer and the value
  // Message must return.
  const struct {
    int language;
    std::function<void(QWidget*)> answer;
    int expected;
  } cases[] = {
      {kEnglish, [](QWidget* w) { Click(w, "ok"); }, 1},
      {kKorean, [](QWidget* w) { Click(w, "ok"); }, 1},
      {kEnglish, [](QWidget* w) { Click(w, "cancel"); }, 0},
      {kEnglish, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, 0},
  };
  for (const auto& c : cases) {
    SetLanguage(c.language);
    QString okText;
    // The OK caption is read before answering, while the box is certain to still exist.
    WhenModal([&](QWidget* w) {
      okText = Child<QPushButton>(w, "ok")->text();
      c.answer(w);
    });
    EXPECT_EQ(prompts.Message(Request(true, true)), c.expected);
    // Entry 0 of kTextButtons in the case's language is the expected OK caption, so the captions
    // follow the language set when the box opened.
    EXPECT_EQ(okText, GetTextIn(kTextButtons, 0, c.language)) << "texts of the language at opening";
  }
}

TEST_F(WidgetPromptsTest, ButtonsAndPlacesFollowTheRequest) {
  // With Cancel shown, OK sits at x 160 and spans 160–240, leaving room for Cancel to its right.
  // Alone, OK sits at x 200, so its centre 200 + 80 / 2 = 240 is the middle of the 480-wide box.
  const struct {
    bool confirm, showOk;
    bool okShown, cancelShown;
    QPoint okAt;
  } cases[] = {
      {true, true, true, true, {160, 190}},
      {false, true, true, false, {200, 190}},
      {true, false, false, true, {160, 190}},
      {false, false, false, false, {200, 190}},  // the wait box closes itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.confirm << c.showOk);
    WhenModal([&](QWidget* w) {
      // The box is 480 by 240 and centred on the screen it opened on.
      EXPECT_EQ(w->size(), QSize(480, 240));
      EXPECT_EQ(w->geometry().center(), w->screen()->geometry().center());
      auto* ok = Child<QPushButton>(w, "ok");
      auto* cancel = Child<QPushButton>(w, "cancel");
      EXPECT_EQ(ok->isVisible(), c.okShown);
      EXPECT_EQ(ok->geometry(), QRect(c.okAt, QSize(80, 27)));
      EXPECT_EQ(cancel->isVisible(), c.cancelShown);
      // Cancel's caption is checked even when the button is hidden.
      EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
      if (c.cancelShown) {
        EXPECT_FALSE(cancel->geometry().intersects(ok->geometry()));
      }
      // With neither button shown, the wait box closes by itself, so the action only inspects it.
      if (c.okShown) {
        Click(w, "ok");
      } else if (c.cancelShown) {
        Click(w, "cancel");
      }
    });
    // The expected value is 1 when OK is shown or no button is shown, because the wait box ends
    // with OK. For example, confirm true and showOk false shows only Cancel, which is clicked and
    // gives 0.
    EXPECT_EQ(prompts.Message(Request(c.confirm, c.showOk)), c.okShown || !c.cancelShown ? 1 : 0);
  }
}

TEST_F(WidgetPromptsTest, AutoCloseBoxEndsWithOkWithoutAClick) {
  bool seen = false;
  // The action only records that the box appeared and never clicks, so a return of 1 shows that
  // autoClose ended the box by itself.
  WhenModal([&](QWidget*) { seen = true; });
  EXPECT_EQ(prompts.Message(Request(false, true, true)), 1);
  EXPECT_TRUE(seen);
}

TEST_F(WidgetPromptsTest, EscapeDoesNothingWithoutCancel) {
  WhenModal([](QWidget* w) {
    // processEvents lets any close caused by Escape happen before visibility is checked.
    QTest::keyClick(w, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    w->close();  // a close request is Escape's twin
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    Click(w, "ok");
  });
  EXPECT_EQ(prompts.Message(Request(false, true)), 1);
}

TEST_F(WidgetPromptsTest, WaitBoxRunsItsWorkOnceUnderTheWaitCursorAndEndsWithOk) {
  int runs = 0;
  bool waitCursor = false;
  bool boxShown = false;
  // No WhenModal is armed here. The work runs inside Message, and its checks record whether a box
  // was modal and whether the override cursor was the wait cursor at that moment.
  EXPECT_EQ(prompts.Message(Request(false, false, false,
                                    [&] {
                                      ++runs;
                                      boxShown = QApplication::activeModalWidget() != nullptr;
                                      waitCursor = QApplication::overrideCursor() &&
                                                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                                    })),
            1);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(waitCursor);
  // Once the call returns, no override cursor is left, so the wait cursor was removed.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WidgetPromptsTest, WaitBoxThatClosesWhileItsWorkRunsDoesNotRunItAgain) {
  int runs = 0;
  auto slowWork = [&] {
    ++runs;
    QEventLoop loop;  // longer than the two seconds of the close timer, with events flowing
    QTimer::singleShot(2600, &loop, &QEventLoop::quit);
    loop.exec();
  };
  // The box has autoClose and slow work. The close timer fires while the work is still running,
  // yet the call still returns 1 after one run.
  EXPECT_EQ(prompts.Message(Request(false, false, true, slowWork)), 1);
  EXPECT_EQ(runs, 1);
  // The extra 700 ms lets any late timer fire, showing that the work does not run a second time
  // and that no box is left open.
  QTest::qWait(700);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WidgetPromptsTest, MessageWhileTheBoxIsOpenGetsABoxOfItsOwn) {
  int inner = -1;
  // A second Message call is made from inside the outer box's action. The nested WhenModal passes
  // the outer box as skip, so only the inner box gets clicked.
  WhenModal([&](QWidget* outer) {
    WhenModal([](QWidget* w) { Click(w, "ok"); }, outer);
    MessageRequest r = Request(false, true);
    r.text = QStringLiteral("inner");
    // This call blocks until the inner box is answered. Afterwards the outer box must still be
    // open and still show its own text.
    inner = prompts.Message(r);
    EXPECT_TRUE(outer->isVisible());
    // The modal widget is cast to CMsgBox so that its Text can be read.
    EXPECT_EQ(static_cast<CMsgBox*>(outer)->Text(), Request(true, true).text) << "the open box kept its text";
    Click(outer, "cancel");
  });
  // The outer box is answered with Cancel, giving 0, while the inner box gave 1 on its own.
  EXPECT_EQ(prompts.Message(Request(true, true)), 0);
  EXPECT_EQ(inner, 1);
}

// ---- password windows ----

PasswordRequest PasswordFor(PasswordWindow window, const QString& right, QStringList* seen) {
  // The check appends every string it receives to seen and accepts only `right`, so tests can tell
  // how many times and with what input it was called.
  PasswordRequest r;
  r.window = window;
  r.check = [right, seen](const QString& typed) {
    seen->append(typed);
    return typed == right;
  };
  return r;
}

TEST_F(WidgetPromptsTest, InputPasswordDecidesOnOneOkPress) {
  const struct {
    const char* typed;
    int expected;
  } cases[] = {{"abc123", 1}, {"abc12", 0}, {"", 0}};
  for (const auto& c : cases) {
    QStringList seen;
    QString caption;
    WhenModal([&](QWidget* w) {
      caption = w->windowTitle();
      QTest::keyClicks(Child<QLineEdit>(w, "password"), QString::fromLatin1(c.typed));
      Click(w, "ok");
    });
    EXPECT_EQ(prompts.Password(PasswordFor(PasswordWindow::Input, QStringLiteral("abc123"), &seen)),
              c.expected);
    // Exactly one call to the check is made per OK press, even for a wrong or empty password, and
    // the Input window then returns that answer.
    EXPECT_EQ(seen, QStringList{QString::fromLatin1(c.typed)});
    EXPECT_EQ(caption, QStringLiteral("Input File Password"));
  }
}

// The Reinput window checks this caption.
TEST_F(WidgetPromptsTest, ReinputPasswordEmptiesTheFieldAfterAWrongOneAndStaysOpen) {
  QStringList seen;
  WhenModal([&](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Wrong Password"));
    auto* field = Child<QLineEdit>(w, "password");
    QTest::keyClicks(field, QStringLiteral("wrong"));
    Click(w, "ok");
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    // After a wrong password the field is emptied and keeps the focus, so the user can type again
    // at once.
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("right1"));
    QTest::keyClick(field, Qt::Key_Return);  // Enter is OK
  });
  EXPECT_EQ(prompts.Password(PasswordFor(PasswordWindow::Reinput, QStringLiteral("right1"), &seen)), 1);
  // Both attempts reach the check in the order they were typed.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("wrong"), QStringLiteral("right1")}));

  // Cancel ends the Reinput window with 0.
  WhenModal([](QWidget* w) { Click(w, "cancel"); });
  EXPECT_EQ(prompts.Password(PasswordFor(PasswordWindow::Reinput, QStringLiteral("right1"), &seen)), 0);
}

TEST_F(WidgetPromptsTest, PasswordFieldsRefuseASeventhCharacterAndHideTheText) {
  for (PasswordWindow window : {PasswordWindow::Input, PasswordWindow::Reinput}) {
    QString kept;
    WhenModal([&](QWidget* w) {
      auto* field = Child<QLineEdit>(w, "password");
      // Seven characters are typed but the field keeps six, so the check receives "123456". That
      // matches, and the call returns 1.
      QTest::keyClicks(field, QStringLiteral("1234567"));
      kept = field->text();
      EXPECT_EQ(field->echoMode(), QLineEdit::Password);
      Click(w, "ok");
    });
    QStringList seen;
    EXPECT_EQ(prompts.Password(PasswordFor(window, QStringLiteral("123456"), &seen)), 1);
    EXPECT_EQ(kept, QStringLiteral("123456"));
  }
}

TEST_F(WidgetPromptsTest, PasswordFieldHasTheFocusSoonAfterOpening) {
  bool focused = false;
  WhenModal([&](QWidget* w) {
    auto* field = Child<QLineEdit>(w, "password");
    // The focus is moved away on purpose. The loop waits up to 300 × 10 ms = 3 s for the window to
    // move it back to the password field.
    Child<QPushButton>(w, "ok")->setFocus();
    for (int i = 0; i < 300 && !field->hasFocus(); ++i) QTest::qWait(10);
    focused = field->hasFocus();
    Click(w, "ok");
  });
  QStringList seen;
  prompts.Password(PasswordFor(PasswordWindow::Input, QStringLiteral("x"), &seen));
  EXPECT_TRUE(focused);
}

// ---- card password window ----

TEST_F(WidgetPromptsTest, SdPasswordSavesThroughTheCallerAndClosesOnlyWhenItAccepts) {
  // Each entry records the arguments of one onSave call.
  std::vector<QStringList> saves;
  SdPasswordRequest r;
  r.path = QStringLiteral("E:\\Setup\\passwd.bin");
  // The answers to the two Open presses are queued: the empty one means nothing was chosen and
  // leaves the path as it is, and the second replaces the path.
  std::deque<QString> opens = {QString(), QStringLiteral("G:\\Setup\\passwd.bin")};
  r.onOpen = [&] {
    const QString next = opens.front();
    opens.pop_front();
    return next;
  };
  // onSave refuses its first call and accepts its second, so the window has to stay open once and
  // close once.
  r.onSave = [&](const QString& password, const QString& confirm, const QString& path) {
    saves.push_back({password, confirm, path});
    return saves.size() == 2;
  };
  WhenModal([&](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Setup File Password"));
    auto* path = Child<QLineEdit>(w, "path");
    EXPECT_EQ(path->text(), r.path);
    Click(w, "open");  // the caller chose nothing
    EXPECT_EQ(path->text(), r.path);
    Click(w, "open");
    EXPECT_EQ(path->text(), QStringLiteral("G:\\Setup\\passwd.bin"));

    // Eight characters are typed, but the saves show "abcd12" because the field keeps six. The
    // mismatched confirmation "abcd" still reaches onSave, which makes the decision.
    QTest::keyClicks(Child<QLineEdit>(w, "password"), QStringLiteral("abcd1234"));
    QTest::keyClicks(Child<QLineEdit>(w, "confirm"), QStringLiteral("abcd"));
    Click(w, "save");
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible()) << "refused: the window stays";
    Child<QLineEdit>(w, "confirm")->setText(QStringLiteral("abcd12"));
    Click(w, "save");
  });
  // The call returns 1 after the save that onSave accepted.
  EXPECT_EQ(prompts.SdPassword(r), 1);
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[0], (QStringList{"abcd12", "abcd", "G:\\Setup\\passwd.bin"}));
  EXPECT_EQ(saves[1], (QStringList{"abcd12", "abcd12", "G:\\Setup\\passwd.bin"}));

  // Cancel returns 0 without calling onSave.
  WhenModal([](QWidget* w) { Click(w, "cancel"); });
  EXPECT_EQ(prompts.SdPassword(r), 0);
  EXPECT_EQ(saves.size(), 2u);
}

// ---- drive chooser ----

DriveChoiceRequest Drives(std::function<std::pair<QStringList, int>()> refill) {
  // The refill callback returns the drive names and the index to preselect.
  return {std::move(refill)};
}

TEST_F(WidgetPromptsTest, DriveChooserReturnsTheChosenEntry) {
  WhenModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Kestrivane"));
    EXPECT_EQ(Child<QLabel>(w, "text")->text(), QStringLiteral("Please select SD drive."));
    // The refill's index 1 preselects "G:".
    EXPECT_EQ(Child<QComboBox>(w, "drives")->currentText(), QStringLiteral("G:"));
    Click(w, "ok");
  });
  EXPECT_EQ(prompts.ChooseDrive(Drives([] {
    return std::pair{QStringList{"E:", "G:"}, 1};
  })),
            QStringLiteral("G:"));

  WhenModal([](QWidget* w) {
    Child<QComboBox>(w, "drives")->setCurrentIndex(0);
    Click(w, "ok");
  });
  EXPECT_EQ(prompts.ChooseDrive(Drives([] {
    return std::pair{QStringList{"E:", "G:"}, 1};
  })),
            QStringLiteral("E:"));

  WhenModal([](QWidget* w) { Click(w, "cancel"); });
  // Cancel gives no drive at all, which differs from an empty string.
  EXPECT_EQ(prompts.ChooseDrive(Drives([] { return std::pair{QStringList{"E:"}, 0}; })), std::nullopt);
}

TEST_F(WidgetPromptsTest, DriveChooserWithNoDriveStaysOpenOnOk) {
  WhenModal([](QWidget* w) {
    // OK is ignored while the list is empty, so only Cancel can end the window.
    Click(w, "ok");
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    Click(w, "cancel");
  });
  EXPECT_EQ(prompts.ChooseDrive(Drives([] { return std::pair{QStringList{}, 0}; })), std::nullopt);
}

TEST_F(WidgetPromptsTest, OpenDriveChooserIsRefilledAfterAVolumeChange) {
  int refills = 0;
  // The first refill gives one drive and every later one gives two. RefreshDriveChooser calls
  // refill again only while the chooser is open.
  auto refill = [&] {
    ++refills;
    return refills == 1 ? std::pair{QStringList{"E:"}, 0} : std::pair{QStringList{"E:", "G:"}, 1};
  };
  WhenModal([&](QWidget* w) {
    prompts.RefreshDriveChooser();
    EXPECT_EQ(Child<QComboBox>(w, "drives")->count(), 2);
    Click(w, "ok");
  });
  EXPECT_EQ(prompts.ChooseDrive(Drives(refill)), QStringLiteral("G:"));
  prompts.RefreshDriveChooser();  // no chooser open: nothing happens
  // There are two refills, one at opening and one from the refresh while open. The refresh after
  // closing added none.
  EXPECT_EQ(refills, 2);
}

// ---- Qt's own dialogs ----

TEST_F(WidgetPromptsTest, FolderDialogStartsAtThePreselectedFolder) {
  // The folder is created first so the dialog has an existing place to start from.
  test::TempHome home;
  const QString folder = home.File(QStringLiteral("CAPTURE"));
  QDir().mkpath(folder);
  for (bool accept : {true, false}) {
    WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Capture folder"));
      QDialog* asDialog = dialog;  // accept() is public on QDialog
      if (accept) {
        asDialog->accept();
      } else {
        asDialog->reject();
      }
    });
    // The request carries the caption and the start folder. Accepting returns the preselected
    // folder unchanged, and rejecting returns an empty string.
    const QString chosen = prompts.ChooseFolder({QStringLiteral("Capture folder"), folder});
    EXPECT_EQ(chosen, accept ? folder : QString());
  }
}

TEST_F(WidgetPromptsTest, FileDialogReturnsTheChosenFiles) {
  test::TempHome home;
  const QString a = home.Write(QStringLiteral("rec/drf0_20100101_000000.mp4"), "x");
  const QString b = home.Write(QStringLiteral("rec/drf0_20100101_000100.mp4"), "x");
  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Recordings (*.mp4)", "All files (*)"}));
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QFileInfo(a).absolutePath());
    // Both names, each quoted, are put into the dialog's name field, just as a user picking two
    // files would type them.
    Child<QLineEdit>(w, "fileNameEdit")
        ->setText(QStringLiteral("\"%1\" \"%2\"").arg(QFileInfo(a).fileName(), QFileInfo(b).fileName()));
    static_cast<QDialog*>(dialog)->accept();
  });
  FileDialogRequest request{QStringLiteral("Open"), QFileInfo(a).absolutePath(),
                            QStringLiteral("Recordings (*.mp4);;All files (*)"), true};
  QStringList chosen = prompts.OpenFiles(request);
  // The chosen files are sorted because the test does not rely on the order they come back in.
  chosen.sort();
  EXPECT_EQ(chosen, (QStringList{a, b}));
}

TEST_F(WidgetPromptsTest, PrintDialogOffersAFileButNoPagesNoSelectionAndKeepsThePrinter) {
  for (bool accept : {true, false}) {
    WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QPrintDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      // Printing to a file is offered, while page ranges and selection are not.
      EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintToFile));
      for (auto option : {QAbstractPrintDialog::PrintPageRange, QAbstractPrintDialog::PrintSelection})
        EXPECT_FALSE(dialog->testOption(option)) << option;
      QDialog* asDialog = dialog;
      if (accept) {
        asDialog->accept();
      } else {
        asDialog->reject();
      }
    });
    // A printer comes back only when the dialog is accepted; rejecting gives null.
    QPrinter* printer = prompts.ChoosePrinter();
    EXPECT_EQ(printer != nullptr, accept);
    if (printer) {
      EXPECT_EQ(printer->printRange(), QPrinter::AllPages) << "kept alive after the call";
    }
  }
}

}  // namespace
}  // namespace kv
