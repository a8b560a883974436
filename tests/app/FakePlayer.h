#pragma once
#include "player/PlayerBase.h"

#include <QImage>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace kv::test {

// A player that does what it is told at once and logs "name.Call". Its first Playing is reported
// when the test says so (ReportPlaying), after it paused itself as the real one does; after a
// SetTime it reports the new picture from the event loop, as the real one does after decoding.
class FakePlayer : public PlayerBase {
 public:
  FakePlayer(Channel channel, QStringList& log)
      : PlayerBase(channel), log_(log), name_(channel == Channel::Front ? "front" : "rear") {}

  bool Open(const QString& path) override {
    Log(QStringLiteral("Open"));
    opened = path;
    if (failOpen) return false;
    state = PlayerState::Opening;
    time = 0;
    reported = false;
    return true;
  }
  bool OpenStream(std::shared_ptr<MediaStream> s) override {
    Log(QStringLiteral("Open"));
    stream = std::move(s);
    if (failOpen || !stream) return false;
    state = PlayerState::Opening;
    time = 0;
    reported = false;
    return true;
  }
  void Play() override {
    Log(QStringLiteral("Play"));
    if (state != PlayerState::NothingSpecial && state != PlayerState::Stopped) state = PlayerState::Playing;
  }
  void Pause() override {
    Log(QStringLiteral("Pause"));
    if (state == PlayerState::Playing) state = PlayerState::Paused;
  }
  int Stop() override {
    Log(QStringLiteral("Stop"));
    if (state != PlayerState::NothingSpecial) state = PlayerState::Stopped;
    return 1;
  }
  PlayerState GetState() const override { return state; }
  qint64 GetTime() const override { return time; }
  void SetTime(qint64 ms) override {
    Log(QStringLiteral("SetTime(%1)").arg(ms));
    time = ms;
    if (settles) QTimer::singleShot(0, this, [this] { Q_EMIT SeekSettled(); });
  }
  qint64 GetLength() const override { return length; }
  float GetRate() const override { return rate; }
  void SetRate(float r) override {
    Log(QStringLiteral("SetRate(%1)").arg(static_cast<double>(r)));
    rate = r;
  }
  int TakeSnapshot(const QString&) override { return IsPlayingOrPaused() ? 1 : 0; }
  void SetMute(bool m) override { muted = m; }
  void SetVolume(int level) override {
    Log(QStringLiteral("SetVolume(%1)").arg(level));
    volume = level;
  }
  void SetOutputSize(const QSize& size) override { outputSize = size; }
  bool EngineReady() const override { return engineReady; }
  QString EngineError() const override { return QStringLiteral("no plug-ins found"); }

  // The engine reached Playing for the first time after the open: pause and report.
  void ReportPlaying() {
    if (reported || state != PlayerState::Playing) return;
    reported = true;
    state = PlayerState::Paused;
    Q_EMIT FirstPlaying();
  }
  // The engine showed `count` pictures.
  void ShowFrames(int count) {
    for (int i = 0; i < count; ++i) Q_EMIT FrameReady(QImage());
  }
  void ReportEnd() {
    state = PlayerState::Ended;
    Q_EMIT EndReached();
  }

  PlayerState state = PlayerState::NothingSpecial;
  qint64 time = 0;
  qint64 length = 60000;
  float rate = 1.0f;
  bool muted = false;
  int volume = -1;
  bool failOpen = false;
  bool reported = false;
  bool settles = true;  // false: never shows the picture of a new time
  bool engineReady = true;
  QString opened;                       // the file of the last Open
  std::shared_ptr<MediaStream> stream;  // the bytes of the last OpenStream
  QSize outputSize;                     // the size of the next open's frames

 private:
  void Log(const QString& call) { log_ << QStringLiteral("%1.%2").arg(QLatin1String(name_), call); }
  QStringList& log_;
  const char* name_;
};

}  // namespace kv::test
