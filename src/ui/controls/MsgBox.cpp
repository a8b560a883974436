/*
 * Runs the skinned message box. Run turns a request into a plan, lays out the buttons from it,
 * starts the timers and blocks in exec until Finish calls done. Every way out (OK, Cancel, Escape,
 * the close timer, the end of the work) goes through Finish, and its finished_ flag lets only the
 * first one count. The wait box's work runs from the search timer inside the dialog's own event
 * loop, with the wait cursor shown.
 */
#include "ui/controls/MsgBox.h"

#include "common/TextTable.h"
#include "ui/controls/DialogStyle.h"
#include "ui/controls/Skin.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextOption>

namespace kv {
namespace {

// The wait cursor for as long as the box's work runs, however the work ends.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CMsgBox::CMsgBox(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("messageBox"));
  setWindowTitle(QStringLiteral("Kestrivane"));
  setModal(true);
  setFixedSize(area::kMessageBox);
  // The mask clips the frameless window to the shape of the skin's background picture.
  setMask(Skin::Current().MessageBoxBackground().mask());

  ok_ = new QPushButton(this);
  ok_->setObjectName(QStringLiteral("ok"));
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("cancel"));
  for (QPushButton* b : {ok_, cancel_}) b->setStyleSheet(MessageButtonStyleSheet());
  connect(ok_, &QPushButton::clicked, this, [this] { Finish(1); });
  connect(cancel_, &QPushButton::clicked, this, [this] { Finish(0); });

  searchTimer_.setSingleShot(true);
  closeTimer_.setSingleShot(true);
  connect(&searchTimer_, &QTimer::timeout, this, &CMsgBox::OnSearchTimer);
  connect(&closeTimer_, &QTimer::timeout, this, [this] { Finish(1); });
}

int CMsgBox::Run(const MessageRequest& request) {
  if (running_) return 0;  // the caller gives a nested message a box of its own
  running_ = true;
  // finished_ is reset on each run; without this, Finish would ignore every close after the first
  // message shown in this box.
  finished_ = false;
  text_ = request.text;
  plan_ = PlanMessageBox(request.confirm, request.showOk, request.autoClose);
  // The work is kept only for a box without buttons. With any button shown, the request's work is
  // dropped and never runs.
  work_ = plan_.runsWork ? request.work : std::function<void()>();

  ok_->setText(GetText(kTextButtons, 0));
  cancel_->setText(GetText(kTextButtons, 1));
  ok_->setGeometry(plan_.okRect);
  cancel_->setGeometry(plan_.cancelRect);
  ok_->setVisible(plan_.showOk);
  cancel_->setVisible(plan_.showCancel);
  // The focus goes to OK when it is shown, otherwise to Cancel. With neither button shown, no
  // button takes it.
  ok_->setDefault(plan_.showOk);
  if (plan_.showOk) {
    ok_->setFocus();
  } else if (plan_.showCancel) {
    cancel_->setFocus();
  }

  const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  // Centres the box on the parent's screen, or on the primary screen when there is no parent. With
  // no screen at all, the box keeps its position.
  if (screen) move(screen->geometry().center() - rect().center());

  if (plan_.runsWork) searchTimer_.start(kSearchDelayMs);
  if (plan_.autoClose) closeTimer_.start(kCloseDelayMs);
  const int result = exec();

  // The timers are stopped and the work is dropped so that the next message in this box starts
  // clean. Any result other than 1, such as a rejection, is reported as 0.
  searchTimer_.stop();
  closeTimer_.stop();
  work_ = {};
  running_ = false;
  return result == 1 ? 1 : 0;
}

// Escape and the window's close request both arrive here. When no Cancel is shown they are
// ignored, so the box ends only by OK, its work or its timer.
void CMsgBox::reject() {
  if (plan_.showCancel) Finish(0);
}

void CMsgBox::Finish(int result) {
  if (finished_) return;
  finished_ = true;
  searchTimer_.stop();
  closeTimer_.stop();
  done(result);
}

void CMsgBox::OnSearchTimer() {
  // A buttonless box whose request carried no work still closes with OK once the delay has passed.
  if (finished_ || !work_) {
    Finish(1);
    return;
  }
  // Taken out first: the work may spin the event loop, and it must never run twice.
  const std::function<void()> work = std::move(work_);
  work_ = {};
  {
    WaitCursor cursor;
    // The cursor's scope ends before Finish, so the normal cursor is back before the box closes.
    work();
  }
  Finish(1);
}

void CMsgBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, Skin::Current().MessageBoxBackground());
  // Long paths break anywhere rather than run out of the panel.
  QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  p.setPen(Qt::white);
  // The text is inset 6 pixels on the left and right and 4 pixels at the top and bottom of the
  // message area.
  p.drawText(QRectF(area::kMessageText.adjusted(6, 4, -6, -4)), text_, option);
}

}  // namespace kv
