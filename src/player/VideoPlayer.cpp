#include "player/VideoPlayer.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QRegularExpression>

#include <vlc/vlc.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kv {

// Each engine follows its own decoder's hardware probe: the two players probe at the same time.
struct CVideoPlayer::EngineLog {
  std::atomic<bool> hardwareProbe{false};
};

namespace {

// libvlc's errors are our warnings; its warnings (late pictures, unknown boxes, …) are only
// information, off unless asked for (QT_LOGGING_RULES="kestrivane.vlc.info=true").
Q_LOGGING_CATEGORY(lcVlc, "kestrivane.vlc", QtWarningMsg)

// Largest output we render into; a bigger request is a caller's mistake, not a reason to
// allocate gigabytes.
constexpr int kMaxOutputSide = 8192;
// A move by at most this much may show the very picture shown before it.
constexpr qint64 kSamePictureMs = 500;

bool VerboseEngine() {
  static const bool verbose = qEnvironmentVariableIsSet("KESTRIVANE_VLC_VERBOSE");
  return verbose;
}

// libvlc's decoder first tries the hardware surfaces (VA-API, VDPAU) for every video. Without a
// graphics device our memory output cannot take them, each try fails with a burst of converter
// errors, and libvlc goes on with software decoding, which is what plays. Those errors say
// nothing about the recording; they are kept out of the log (KESTRIVANE_VLC_VERBOSE shows them).

bool IsHardwareProbeNoise(const char* text) {
  static const char* const kNoise[] = {
      "Failed to create video converter",
      "Too high level of recursion",
      "Failed to adapt decoder format to display",
      "video output creation failed",
      "failed to create video output",
      "get_buffer() failed",
      "thread_get_buffer() failed",
      "decode_slice_header error",
      "no frame!",
  };
  for (const char* noise : kNoise)
    if (std::strstr(text, noise) != nullptr) return true;
  return false;
}

// Any libvlc thread.
void OnEngineLog(void* data, int level, const libvlc_log_t* context, const char* format, va_list args) {
  auto* state = static_cast<CVideoPlayer::EngineLog*>(data);
  const char* module = nullptr;
  const char* file = nullptr;
  unsigned line = 0;
  libvlc_log_get_context(context, &module, &file, &line);
  if (module == nullptr) module = "vlc";
  const bool decoder = std::strcmp(module, "avcodec") == 0;
  // libvlc sends a stream of debug messages: only the decoder's are looked at (to follow its
  // hardware probe), the rest are not even formatted unless everything is to be shown.
  if (level < LIBVLC_WARNING && !decoder && !VerboseEngine()) return;
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  if (decoder && std::strncmp(text, "trying format", 13) == 0) {
    state->hardwareProbe = true;
  } else if (decoder && std::strncmp(text, "using", 5) == 0) {
    state->hardwareProbe = false;
  }
  if (VerboseEngine()) {
    qCWarning(lcVlc, "[%d] %s: %s", level, module, text);
    return;
  }
  if (level >= LIBVLC_WARNING && state->hardwareProbe.load() && IsHardwareProbeNoise(text)) return;
  // More that say nothing about the recording: libvlc's read-ahead complains when a paused player
  // is moved to another time (how the two pictures are brought into step), and its decoder drops
  // a picture the clock cannot place yet right after such a move; its older memory-input module
  // turns down our stream callbacks before the newer one takes them.
  if (std::strstr(text, "reading while paused") != nullptr ||
      std::strstr(text, "Timestamp conversion failed") != nullptr ||
      std::strstr(text, "Could not convert timestamp") != nullptr ||
      (std::strcmp(module, "imem") == 0 && std::strstr(text, "Invalid get/release") != nullptr))
    return;
  if (level >= LIBVLC_ERROR)
    qCWarning(lcVlc, "%s: %s", module, text);
  else if (level >= LIBVLC_WARNING)
    qCInfo(lcVlc, "%s: %s", module, text);
}

// A read handle of one libvlc open of a stream (libvlc's input thread). libvlc may open a media
// more than once; each open reads from its own position.
struct StreamHandle {
  MediaStream* stream;
  const std::atomic<bool>* abort;
  qint64 position = 0;
};

ssize_t ReadStreamCb(void* data, unsigned char* buffer, size_t length) {
  auto* handle = static_cast<StreamHandle*>(data);
  const qint64 got = handle->stream->ReadAt(handle->position, reinterpret_cast<char*>(buffer),
                                            static_cast<qint64>(length), *handle->abort);
  if (got > 0) handle->position += got;
  return static_cast<ssize_t>(got);
}

int SeekStreamCb(void* data, uint64_t offset) {
  static_cast<StreamHandle*>(data)->position = static_cast<qint64>(offset);
  return 0;
}

void CloseStreamCb(void* data) {
  delete static_cast<StreamHandle*>(data);
}

}  // namespace

void CVideoPlayer::FreeDeleter::operator()(unsigned char* p) const {
  std::free(p);
}

std::vector<QByteArray> CVideoPlayer::EngineOptions(Channel channel) {
  // libvlc 3 takes options only (no program-name slot), refuses "-I", and no longer has
  // "--overlay" or "--plugin-path" (it warns on each engine). "--quiet" keeps the decoder
  // library's own console output off; libvlc's messages reach our log through OnEngineLog.
  std::vector<QByteArray> options{"--no-one-instance", "--drop-late-frames", "--disable-screensaver",
                                  "--snapshot-format=png"};
  if (channel == Channel::Front) {
    options.emplace_back("--audio-replay-gain-mode=track");
    options.emplace_back("--audio-replay-gain-default=30.0");
  }
  options.emplace_back("--norm-buff-size=16");
  options.emplace_back("--ignore-config");
  options.emplace_back("--no-sub-autodetect");
  options.emplace_back("--no-video-title-show");
  // A snapshot (CAPTURE, PRINT) must not leave libvlc's thumbnail and file path over the
  // pictures, nor may any other on-screen text of libvlc's reach the frames.
  options.emplace_back("--no-snapshot-preview");
  options.emplace_back("--no-osd");
  // Very verbose logging would drown a user's terminal and the test logs: only on request.
  if (qEnvironmentVariableIsSet("KESTRIVANE_VLC_VERBOSE"))
    options.emplace_back("-vvv");
  else
    options.emplace_back("--quiet");
  static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
  const QStringList extra = qEnvironmentVariable("KESTRIVANE_VLC_ARGS").split(kBlanks, Qt::SkipEmptyParts);
  for (const QString& word : extra) options.push_back(word.toLocal8Bit());
  return options;
}

CVideoPlayer::CVideoPlayer(Channel channel, QObject* parent)
    : PlayerBase(channel, parent), engineLog_(std::make_unique<EngineLog>()) {
  if (Create()) CreatePlayer();
}

CVideoPlayer::~CVideoPlayer() {
  // After this no libvlc thread runs a callback of ours; what they posted dies with the QObject.
  ReleasePlayer();
  if (engine_ != nullptr) libvlc_release(engine_);
}

bool CVideoPlayer::Create() {
  const std::vector<QByteArray> options = EngineOptions(GetChannel());
  std::vector<const char*> argv;
  argv.reserve(options.size());
  for (const QByteArray& o : options) argv.push_back(o.constData());
  engine_ = libvlc_new(static_cast<int>(argv.size()), argv.data());
  if (engine_ == nullptr) {
    const char* why = libvlc_errmsg();
    engineError_ = why != nullptr && *why != '\0'
                       ? QString::fromLocal8Bit(why)
                       : QStringLiteral("libvlc could not be initialised (are the VLC plug-ins installed?)");
    return false;
  }
  libvlc_log_set(engine_, &OnEngineLog, engineLog_.get());
  return true;
}

bool CVideoPlayer::CreatePlayer() {
  if (engine_ == nullptr) return false;
  player_ = libvlc_media_player_new(engine_);
  if (player_ == nullptr) return false;
  AttachVideoOutput();
  ApplyAudio();
  return true;
}

void CVideoPlayer::ReleasePlayer() {
  // A read waiting for copy bytes must give up first: stopping waits for libvlc's input thread.
  streamAbort_ = true;
  if (player_ != nullptr) {
    // libvlc aborts on detaching a listener it does not have: only what was attached.
    if (eventsAttached_) {
      libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_);
      libvlc_event_detach(events, libvlc_MediaPlayerPlaying, &CVideoPlayer::OnEngineEvent, this);
      libvlc_event_detach(events, libvlc_MediaPlayerEndReached, &CVideoPlayer::OnEngineEvent, this);
      eventsAttached_ = false;
    }
    // Stop joins the decoder and output threads, so no frame callback runs after it.
    libvlc_media_player_stop(player_);
    libvlc_media_player_release(player_);
    player_ = nullptr;
  }
  if (media_ != nullptr) {
    libvlc_media_release(media_);
    media_ = nullptr;
  }
  stream_.reset();
}

void CVideoPlayer::AttachVideoOutput() {
  if (player_ == nullptr) return;
  libvlc_video_set_callbacks(player_, &CVideoPlayer::LockFrame, &CVideoPlayer::UnlockFrame,
                             &CVideoPlayer::DisplayFrame, this);
  libvlc_video_set_format_callbacks(player_, &CVideoPlayer::SetupFormat, &CVideoPlayer::CleanupFormat);
}

QSize CVideoPlayer::FittedSize(const QSize& video, const QSize& area) {
  if (video.width() <= 0 || video.height() <= 0 || area.width() <= 0 || area.height() <= 0) return {};
  // The decoder's height may carry up to a block of padding: 1920 x 1088 is a 16:9 picture.
  qint64 w = video.width();
  qint64 h = video.height();
  for (const auto& [aw, ah] : {std::pair<qint64, qint64>{16, 9}, {4, 3}, {16, 10}, {3, 2}}) {
    const qint64 shaped = w * ah / aw;
    if (w * ah % aw == 0 && shaped <= h && h - shaped <= 16) {
      h = shaped;
      break;
    }
  }
  qint64 outW = area.width();
  qint64 outH = outW * h / w;
  if (outH > area.height()) {
    outH = area.height();
    outW = outH * w / h;
  }
  // Even sizes: the scaler's chroma planes are half size.
  outW = std::max<qint64>(2, outW & ~qint64{1});
  outH = std::max<qint64>(2, outH & ~qint64{1});
  return QSize(static_cast<int>(outW), static_cast<int>(outH));
}

bool CVideoPlayer::AttachEvents() {
  libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_);
  if (events == nullptr ||
      libvlc_event_attach(events, libvlc_MediaPlayerPlaying, &CVideoPlayer::OnEngineEvent, this) != 0)
    return false;
  if (libvlc_event_attach(events, libvlc_MediaPlayerEndReached, &CVideoPlayer::OnEngineEvent, this) != 0) {
    libvlc_event_detach(events, libvlc_MediaPlayerPlaying, &CVideoPlayer::OnEngineEvent, this);
    return false;
  }
  eventsAttached_ = true;
  return true;
}

void CVideoPlayer::ApplyAudio() {
  if (player_ == nullptr) return;
  libvlc_audio_set_mute(player_, mute_ ? 1 : 0);
  if (volumePercent_ >= 0) libvlc_audio_set_volume(player_, volumePercent_);
}

bool CVideoPlayer::Open(const QString& path) {
  if (engine_ == nullptr) return false;
  const QFileInfo info(path);
  // An empty file has nothing to play; libvlc would only report it as played to its end.
  if (!info.exists() || !info.isFile() || !info.isReadable() || info.size() == 0) return false;
  ReleasePlayer();
  const QByteArray localName = QFile::encodeName(info.absoluteFilePath());
  return OpenMedia(libvlc_media_new_path(engine_, localName.constData()));
}

bool CVideoPlayer::OpenStream(std::shared_ptr<MediaStream> stream) {
  if (engine_ == nullptr || !stream || stream->Size() <= 0) return false;
  ReleasePlayer();
  stream_ = std::move(stream);
  // The stream outlives the media: ReleasePlayer releases the media before the stream.
  libvlc_media_t* media = libvlc_media_new_callbacks(engine_, &CVideoPlayer::OpenStreamData, &ReadStreamCb,
                                                     &SeekStreamCb, &CloseStreamCb, this);
  // libvlc reads a stream of callbacks through a read-ahead of its own, and when its data come
  // late (a busy machine, above normal speed) it adds the delay to its clock for good: this
  // picture would stay behind the other one. Without that allowance it catches up at once.
  if (media != nullptr) libvlc_media_add_option(media, ":clock-jitter=0");
  // libvlc's own MP4 reader, on a stream that cannot seek fast, reads up to 15 s ahead (or to the
  // end of the chunk, which ffmpeg-made files keep 13 s long) in one go and takes no pause, play or
  // move meanwhile: on a copy still arriving, a player moved there stood still for a second while
  // the other ran on. libavformat's reader reads one sample at a time.
  if (media != nullptr) libvlc_media_add_option(media, ":demux=avformat,any");
  return OpenMedia(media);
}

// libvlc's input thread, while the media plays: stream_ changes only while no input runs.
int CVideoPlayer::OpenStreamData(void* opaque, void** data, uint64_t* size) {
  auto* self = static_cast<CVideoPlayer*>(opaque);
  if (!self->stream_) return -1;
  *data = new StreamHandle{self->stream_.get(), &self->streamAbort_};
  *size = static_cast<uint64_t>(std::max<qint64>(0, self->stream_->Size()));
  return 0;
}

bool CVideoPlayer::OpenMedia(libvlc_media_t* media) {
  // Raised only after the old player's events are detached, so none of its events can carry it.
  ++generation_;
  firstPlayingSeen_ = false;
  endSeen_ = false;
  lastPicture_ = pictureBeforeSeek_ = QImage();
  rate_ = 1.0f;
  streamAbort_ = false;
  media_ = media;
  if (media_ != nullptr) player_ = libvlc_media_player_new_from_media(media_);
  if (player_ != nullptr && AttachEvents()) {
    AttachVideoOutput();
    ApplyAudio();
    return true;
  }
  // Leave an empty player behind, as after construction, so later calls stay harmless.
  ReleasePlayer();
  CreatePlayer();
  return false;
}

void CVideoPlayer::Play() {
  if (player_ == nullptr) return;
  streamAbort_ = false;
  libvlc_media_player_play(player_);
}

void CVideoPlayer::Pause() {
  // libvlc's own pause toggles; only a playing player is paused.
  if (GetState() == PlayerState::Playing) libvlc_media_player_set_pause(player_, 1);
}

int CVideoPlayer::Stop() {
  if (GetState() != PlayerState::NothingSpecial) {
    // libvlc's stop waits for its input thread, which may be waiting for copy bytes.
    streamAbort_ = true;
    libvlc_media_player_stop(player_);
    // A Playing or EndReached posted before the stop must not act on the stopped player.
    ++generation_;
  }
  return 1;
}

PlayerState CVideoPlayer::GetState() const {
  if (player_ == nullptr) return PlayerState::NothingSpecial;
  const int s = static_cast<int>(libvlc_media_player_get_state(player_));
  if (s < static_cast<int>(PlayerState::NothingSpecial) || s > static_cast<int>(PlayerState::Error))
    return PlayerState::Error;
  return static_cast<PlayerState>(s);
}

qint64 CVideoPlayer::GetTime() const {
  // libvlc answers -1 when nothing is open; callers divide by these, so 0 it is.
  return player_ == nullptr ? 0 : std::max<qint64>(0, libvlc_media_player_get_time(player_));
}

void CVideoPlayer::SetTime(qint64 ms) {
  if (player_ == nullptr) return;
  ++seekGeneration_;
  seekSettled_ = false;
  seekGoesFar_ = std::abs(std::max<qint64>(0, ms) - GetTime()) > kSamePictureMs;
  pictureBeforeSeek_ = seekGoesFar_ ? lastPicture_ : QImage();
  libvlc_media_player_set_time(player_, std::max<qint64>(0, ms));
}

qint64 CVideoPlayer::GetLength() const {
  return player_ == nullptr ? 0 : std::max<qint64>(0, libvlc_media_player_get_length(player_));
}

// libvlc applies a new rate asynchronously and reports the old one until then, so steps in quick
// succession would each start from a stale rate: the rate last set is the player's rate.
float CVideoPlayer::GetRate() const {
  return player_ == nullptr ? 1.0f : rate_;
}

float CVideoPlayer::EngineRate() const {
  return player_ == nullptr ? 1.0f : libvlc_media_player_get_rate(player_);
}

void CVideoPlayer::SetRate(float rate) {
  if (player_ == nullptr || rate <= 0.0f) return;
  rate_ = rate;
  libvlc_media_player_set_rate(player_, rate);
}

int CVideoPlayer::TakeSnapshot(const QString& path) {
  if (!IsPlayingOrPaused()) return 0;
  const QByteArray localName = QFile::encodeName(path);
  // Width and height 0: the picture at the video's own size. libvlc fails when it has no picture.
  return libvlc_video_take_snapshot(player_, 0, localName.constData(), 0, 0) == 0 ? 1 : 0;
}

void CVideoPlayer::SetMute(bool mute) {
  mute_ = mute;
  if (player_ != nullptr) libvlc_audio_set_mute(player_, mute ? 1 : 0);
}

void CVideoPlayer::SetVolume(int level) {
  // The viewer's levels 0-10 are tenths of full volume; libvlc 3 counts in percent.
  volumePercent_ = std::clamp(level, 0, 10) * 10;
  if (player_ != nullptr) libvlc_audio_set_volume(player_, volumePercent_);
}

void CVideoPlayer::SetOutputSize(const QSize& size) {
  if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxOutputSide ||
      size.height() > kMaxOutputSide)
    return;
  areaWidth_ = size.width();
  areaHeight_ = size.height();
}

// Video output thread, when libvlc knows the video's size: frames in RV32 at the fitted size,
// into a buffer of ours that lives until CleanupFormat.
unsigned CVideoPlayer::SetupFormat(void** opaque, char* chroma, unsigned* width, unsigned* height,
                                   unsigned* pitches, unsigned* lines) {
  auto* self = static_cast<CVideoPlayer*>(*opaque);
  const QSize fitted = FittedSize(QSize(static_cast<int>(*width), static_cast<int>(*height)),
                                  QSize(self->areaWidth_.load(), self->areaHeight_.load()));
  if (fitted.isEmpty()) return 0;
  const auto w = static_cast<size_t>(fitted.width());
  const auto h = static_cast<size_t>(fitted.height());
  // A spare line and some bytes past the end: converters may write a little beyond the last pixel.
  const size_t bytes = (w * 4 * (h + 1) + 64 + 63) / 64 * 64;
  auto* raw = static_cast<unsigned char*>(std::aligned_alloc(64, bytes));
  if (raw == nullptr) return 0;
  self->frameBuffer_.reset(raw);
  self->frameWidth_ = fitted.width();
  self->frameHeight_ = fitted.height();
  std::memcpy(chroma, "RV32", 4);
  *width = static_cast<unsigned>(w);
  *height = static_cast<unsigned>(h);
  pitches[0] = static_cast<unsigned>(w * 4);
  lines[0] = static_cast<unsigned>(h);
  return 1;
}

// Video output thread, after the last frame of an output.
void CVideoPlayer::CleanupFormat(void* opaque) {
  auto* self = static_cast<CVideoPlayer*>(opaque);
  self->frameBuffer_.reset();
  self->frameWidth_ = self->frameHeight_ = 0;
}

// Decoder (video output) thread: libvlc renders the next picture into our one buffer.
void* CVideoPlayer::LockFrame(void* opaque, void** planes) {
  auto* self = static_cast<CVideoPlayer*>(opaque);
  planes[0] = self->frameBuffer_.get();
  return nullptr;
}

// Decoder (video output) thread: nothing to release, the buffer is ours.
void CVideoPlayer::UnlockFrame(void*, void*, void* const*) {}

// Decoder (video output) thread: copies the picture and posts it to the GUI thread. With a frame
// still waiting there this one is dropped, so a slow GUI loses frames instead of piling them up.
void CVideoPlayer::DisplayFrame(void* opaque, void*) {
  auto* self = static_cast<CVideoPlayer*>(opaque);
  if (!self->frameBuffer_) return;
  // The first picture after a seek always goes: it may be the only one a paused player shows.
  const quint64 seek = self->seekGeneration_.load();
  if (self->frameInFlight_.exchange(true) && self->inFlightSeek_.load() == seek) return;
  self->inFlightSeek_ = seek;
  const QImage view(self->frameBuffer_.get(), self->frameWidth_, self->frameHeight_, self->frameWidth_ * 4,
                    QImage::Format_RGB32);
  QImage frame = view.copy();
  const quint64 generation = self->generation_.load();
  // `self` as context: Qt drops the call if the player is gone before it runs.
  QMetaObject::invokeMethod(
      self,
      [self, frame = std::move(frame), generation, seek] { self->HandleFrame(frame, generation, seek); },
      Qt::QueuedConnection);
}

// libvlc's event thread: must not call libvlc (it can deadlock), so only the event type and the
// open it belongs to go to the GUI thread.
void CVideoPlayer::OnEngineEvent(const libvlc_event_t* event, void* opaque) {
  auto* self = static_cast<CVideoPlayer*>(opaque);
  const int type = event->type;
  const quint64 generation = self->generation_.load();
  QMetaObject::invokeMethod(
      self, [self, type, generation] { self->HandleEvent(type, generation); }, Qt::QueuedConnection);
}

// GUI thread.
void CVideoPlayer::HandleFrame(const QImage& frame, quint64 generation, quint64 seek) {
  frameInFlight_.store(false);
  if (generation != generation_.load()) return;
  lastPicture_ = frame;
  Q_EMIT FrameReady(frame);
  if (!seekSettled_ && seek == seekGeneration_.load() && !(seekGoesFar_ && frame == pictureBeforeSeek_)) {
    seekSettled_ = true;
    Q_EMIT SeekSettled();
  }
}

// GUI thread: each event counts once per open, and never for an earlier open.
void CVideoPlayer::HandleEvent(int type, quint64 generation) {
  if (generation != generation_.load()) return;
  if (type == libvlc_MediaPlayerPlaying) {
    if (firstPlayingSeen_) return;
    firstPlayingSeen_ = true;
    // The pair is started together by the playback control; until then this player waits.
    if (GetState() == PlayerState::Playing) libvlc_media_player_set_pause(player_, 1);
    Q_EMIT FirstPlaying();
  } else if (type == libvlc_MediaPlayerEndReached) {
    if (endSeen_) return;
    endSeen_ = true;
    Q_EMIT EndReached();
  }
}

}  // namespace kv
