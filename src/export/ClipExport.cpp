/*
 * Exports a range of a recording pair as an H.264 MP4. PrepareExport checks the request, loads
 * each channel (an encrypted one only with its matching password) and reads the front's drive data
 * into a shared ExportPlan. RunExport decodes the master channel through Input and takes the other
 * channel's matching picture through Follower. It composes both into one RGB32 canvas with Scaler
 * and the overlay painters, then feeds Encoder, which writes a temporary OutputFile renamed over
 * the target only at the end. ClipExporter runs RunExport on a jthread, one export at a time, and
 * sends progress and the result back to its own thread through queued calls.
 */
#include "export/ClipExport.h"

#include "common/RecordingFormat.h"
#include "crypto/EncryptedRecording.h"
#include "export/ExportOverlay.h"
#include "platform/Prompts.h"
#include "recording/ByteSource.h"
#include "recording/DashPainting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <QPainter>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kv {

// Everything RunExport needs, built by PrepareExport and shared with the worker thread through a
// shared_ptr; rear is set only when a drf1_ file sits beside the front one and loads.
struct ExportPlan {
  struct Channel {
    QString path;
    bool encrypted = false;
    std::array<uint8_t, 128> header{};  // the deciphered header of an encrypted recording
  };
  Channel front;
  std::optional<Channel> rear;
  RecordingInfo info;  // the front's drive data
  ExportRequest request;
  ExportLayout layout = ExportLayout::SideBySide;  // the one exported (a lone front drops the rear)
};

namespace {

// Turns a negative libav return code into its message; the zeroed buffer keeps the text terminated
// even if av_strerror writes nothing.
QString AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromLocal8Bit(text);
}

// The bytes of a recording as libavformat reads them: a plain file, or an encrypted one through
// its deciphered header without its hidden trailer.
class RecordingBytes : public ByteSource {
 public:
  // Encrypted recordings are read through PatchedHeaderSource with the deciphered header, and
  // their length is cut by kRecordingTrailerSize, clamped at 0 so a file shorter than the trailer
  // gives an empty source rather than a negative size.
  explicit RecordingBytes(const ExportPlan::Channel& channel) {
    if (channel.encrypted) {
      auto patched = std::make_unique<PatchedHeaderSource>(channel.path, channel.header);
      open_ = patched->IsOpen();
      size_ = std::max<qint64>(0, patched->Size() - kRecordingTrailerSize);
      source_ = std::move(patched);
    } else {
      auto file = std::make_unique<FileByteSource>(channel.path);
      open_ = file->IsOpen();
      size_ = file->Size();
      source_ = std::move(file);
    }
  }
  bool IsOpen() const { return open_; }
  qint64 Size() const override { return size_; }
  // Each read is checked by RangeInside against the shortened size_ before it reaches the
  // underlying source.
  bool ReadAt(qint64 offset, void* buffer, qint64 length) override {
    return RangeInside(offset, length, size_) && source_->ReadAt(offset, buffer, length);
  }

 private:
  std::unique_ptr<ByteSource> source_;
  qint64 size_ = 0;
  bool open_ = false;
};

// One recording opened for decoding.
class Input {
 public:
  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  // Frees in reverse order of opening, and every free call here accepts a null pointer, so a
  // half-finished Open is torn down too. The I/O buffer is freed through avio_->buffer because
  // libavformat may have replaced the one allocated in Open.
  ~Input() {
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
    if (avio_) av_freep(&avio_->buffer);
    avio_context_free(&avio_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
  }

  // False with `error` set when the recording cannot be decoded.
  bool Open(const ExportPlan::Channel& channel, QString& error) {
    // libavformat reads the recording only through the Read and Seek callbacks below, with this
    // object as the opaque pointer; no file name is passed to avformat_open_input.
    bytes_ = std::make_unique<RecordingBytes>(channel);
    if (!bytes_->IsOpen()) {
      error = QStringLiteral("Can't open %1").arg(channel.path);
      return false;
    }
    constexpr int kBuffer = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    // write_flag 0 and no write callback give a read-only context; the Seek callback lets the
    // demuxer jump, for instance to an index at the end of the file.
    avio_ = avio_alloc_context(buffer, kBuffer, 0, this, &Input::Read, nullptr, &Input::Seek);
    format_ = avformat_alloc_context();
    if (!buffer || !avio_ || !format_) {
      // When avio_alloc_context failed it did not take the buffer, so it is freed here; otherwise
      // the destructor frees it.
      if (!avio_) av_free(buffer);
      error = QStringLiteral("Out of memory");
      return false;
    }
    format_->pb = avio_;
    int rc = avformat_open_input(&format_, nullptr, nullptr, nullptr);
    if (rc < 0) {
      error = QStringLiteral("%1 is not a video this program can read (%2)").arg(channel.path, AvError(rc));
      return false;
    }
    rc = avformat_find_stream_info(format_, nullptr);
    const AVCodec* codec = nullptr;
    // A failed stream-info probe is carried into video_ as a negative code, so both failures give
    // the same message.
    video_ = rc < 0 ? rc : av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (video_ < 0 || !codec) {
      error = QStringLiteral("%1 holds no picture this program can decode").arg(channel.path);
      return false;
    }
    // The audio stream related to the chosen video stream, or negative when there is none; audio
    // is optional.
    audio_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, video_, nullptr, 0);
    decoder_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!decoder_ || !frame_ || !packet_ ||
        avcodec_parameters_to_context(decoder_, format_->streams[video_]->codecpar) < 0) {
      error = QStringLiteral("Out of memory");
      return false;
    }
    // 0 lets the decoder choose its own thread count.
    decoder_->thread_count = 0;
    rc = avcodec_open2(decoder_, codec, nullptr);
    if (rc < 0) {
      error = QStringLiteral("Can't decode %1 (%2)").arg(channel.path, AvError(rc));
      return false;
    }
    const AVStream* st = format_->streams[video_];
    // Streams need not start at 0; start_ is subtracted from every timestamp so times are seconds
    // from the recording's start.
    start_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    if (audio_ >= 0) {
      const AVStream* a = format_->streams[audio_];
      audioStart_ = a->start_time != AV_NOPTS_VALUE ? a->start_time : 0;
    }
    return true;
  }

  AVStream* VideoStream() const { return format_->streams[video_]; }
  AVStream* AudioStream() const { return audio_ >= 0 ? format_->streams[audio_] : nullptr; }
  QSize Size() const { return QSize(decoder_->width, decoder_->height); }
  // avg_frame_rate, then r_frame_rate, then 30/1 when the container gives neither, so callers
  // never divide by a zero rate.
  AVRational FrameRate() const {
    AVRational r = VideoStream()->avg_frame_rate;
    if (r.num <= 0 || r.den <= 0) r = VideoStream()->r_frame_rate;
    if (r.num <= 0 || r.den <= 0) r = AVRational{30, 1};
    return r;
  }
  // Seconds from the stream's own duration in its time base, else the container's in AV_TIME_BASE
  // units, else 0, which RunExport treats as unknown.
  double Duration() const {
    const AVStream* st = VideoStream();
    if (st->duration > 0) return static_cast<double>(st->duration) * av_q2d(st->time_base);
    if (format_->duration > 0) return static_cast<double>(format_->duration) / AV_TIME_BASE;
    return 0.0;
  }

  // Puts the reading at the key frame at or before `seconds`.
  void SeekTo(double seconds) {
    const AVStream* st = VideoStream();
    // Example: time base 1/90000, start_ 0 and 2.5 seconds give ts 225000. AVSEEK_FLAG_BACKWARD
    // lands on the key frame at or before it, so the caller must skip the pictures decoded before
    // the range.
    const int64_t ts = start_ + static_cast<int64_t>(std::floor(seconds / av_q2d(st->time_base)));
    av_seek_frame(format_, video_, ts, AVSEEK_FLAG_BACKWARD);
    // Flushing drops pictures buffered from before the seek, and the flags reset so a reader that
    // reached the end can read again.
    avcodec_flush_buffers(decoder_);
    ended_ = false;
    draining_ = false;
  }

  // The next decoded picture and its time in the recording's seconds; nullptr at the end. Packets
  // of the audio stream go to `audio` on the way. A packet that does not decode (a damaged
  // sample) is passed over: the pictures around it still come.
  AVFrame* NextFrame(double& seconds, const std::function<void(AVPacket*, const AVStream*)>& audio) {
    while (!ended_) {
      // The decode loop takes a decoded frame if one is ready and otherwise feeds one more packet;
      // EAGAIN means the decoder needs more input.
      const int got = avcodec_receive_frame(decoder_, frame_);
      if (got == 0) {
        int64_t ts = frame_->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = frame_->pts;
        // With no timestamp at all the frame is placed one frame period after the previous one,
        // e.g. 1/30 s later at 30 fps.
        seconds = ts == AV_NOPTS_VALUE ? lastSeconds_ + 1.0 / av_q2d(FrameRate())
                                       : static_cast<double>(ts - start_) * av_q2d(VideoStream()->time_base);
        lastSeconds_ = seconds;
        return frame_;
      }
      if (got == AVERROR_EOF) {
        ended_ = true;
        break;
      }
      if (got != AVERROR(EAGAIN)) {
        // A decoder that cannot go on: start it over at the next packet.
        avcodec_flush_buffers(decoder_);
      }
      // Once the null packet has been sent no more input exists, so anything but a frame ends the
      // reading.
      if (draining_) {
        ended_ = true;
        break;
      }
      const int read = av_read_frame(format_, packet_);
      if (read < 0) {
        // The end, or bytes that cannot be read on: what was decoded is kept.
        draining_ = true;
        // Sending null puts the decoder in draining mode, so the frames it still holds come out
        // before AVERROR_EOF.
        avcodec_send_packet(decoder_, nullptr);
        continue;
      }
      if (packet_->stream_index == video_) {
        avcodec_send_packet(decoder_, packet_);
      } else if (packet_->stream_index == audio_ && audio) {
        audio(packet_, format_->streams[audio_]);
      }
      // The packet is unreferenced after every use, so the callback must copy what it keeps, as
      // Encoder::WriteAudio does with av_packet_clone.
      av_packet_unref(packet_);
    }
    return nullptr;
  }

  int64_t AudioStart() const { return audioStart_; }

 private:
  // Read callback: copies at most `size` bytes from the current position, returns AVERROR_EOF at
  // or past the end and EIO when the source fails.
  static int Read(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<Input*>(opaque);
    const qint64 left = self->bytes_->Size() - self->pos_;
    if (left <= 0) return AVERROR_EOF;
    const qint64 n = std::min<qint64>(size, left);
    if (!self->bytes_->ReadAt(self->pos_, buf, n)) return AVERROR(EIO);
    self->pos_ += n;
    return static_cast<int>(n);
  }
  // Seek callback: AVSEEK_SIZE asks only for the size and AVSEEK_FORCE is ignored. A position past
  // the end is accepted and the next Read then returns EOF; only negative positions are refused.
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Input*>(opaque);
    const qint64 size = self->bytes_->Size();
    if (whence & AVSEEK_SIZE) return size;
    qint64 pos = 0;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET:
        pos = offset;
        break;
      case SEEK_CUR:
        pos = self->pos_ + offset;
        break;
      case SEEK_END:
        pos = size + offset;
        break;
      default:
        return AVERROR(EINVAL);
    }
    if (pos < 0) return AVERROR(EINVAL);
    self->pos_ = pos;
    return pos;
  }

  std::unique_ptr<RecordingBytes> bytes_;
  qint64 pos_ = 0;
  AVIOContext* avio_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int video_ = -1, audio_ = -1;
  int64_t start_ = 0, audioStart_ = 0;
  double lastSeconds_ = 0.0;
  bool ended_ = false, draining_ = false;
};

// The camera pictures of the other channel as the master's frames ask for them: the latest
// picture at or before each time, or none once the channel has ended well before it.
class Follower {
 public:
  explicit Follower(Input& input) : input_(input), frame_(av_frame_alloc()) {}
  ~Follower() { av_frame_free(&frame_); }
  Follower(const Follower&) = delete;
  Follower& operator=(const Follower&) = delete;

  // Returns the latest picture whose time is at most seconds + halfFrame, so a picture half a
  // frame early still counts for this master frame. The first call reads the other channel's first
  // picture.
  const AVFrame* At(double seconds, double halfFrame) {
    if (!started_) {
      started_ = true;
      Pull();
    }
    // Advances while the buffered next picture is due. next_ points into the Input's own frame, so
    // its data is moved into frame_ before Pull decodes over it.
    while (nextReady_ && nextSeconds_ <= seconds + halfFrame) {
      av_frame_unref(frame_);
      av_frame_move_ref(frame_, next_);
      haveFrame_ = true;
      frameSeconds_ = nextSeconds_;
      Pull();
    }
    // A channel that stopped recording earlier shows no picture after its last one.
    if (!haveFrame_ || (!nextReady_ && seconds - frameSeconds_ > 4 * halfFrame)) return nullptr;
    return frame_;
  }

 private:
  // Decodes one picture ahead of the one shown; the other channel's audio packets are dropped.
  void Pull() {
    double t = 0.0;
    next_ = input_.NextFrame(t, nullptr);
    nextReady_ = next_ != nullptr;
    nextSeconds_ = t;
  }

  Input& input_;
  AVFrame* frame_;
  AVFrame* next_ = nullptr;
  bool started_ = false, nextReady_ = false, haveFrame_ = false;
  double nextSeconds_ = 0.0, frameSeconds_ = 0.0;
};

// Scales a decoded picture into a rectangle of the composed picture (BGRA, as QImage's RGB32).
class Scaler {
 public:
  ~Scaler() { sws_freeContext(context_); }
  // Rectangles under 2 pixels are skipped and count as drawn. The cached context is rebuilt only
  // when the source size, source format or target size changes.
  bool Draw(const AVFrame* frame, QImage& canvas, const QRect& r) {
    if (r.width() < 2 || r.height() < 2) return true;
    context_ =
        sws_getCachedContext(context_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                             r.width(), r.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context_) return false;
    // Writes straight into the canvas memory at the rectangle's top-left, 4 bytes per pixel, with
    // the canvas's line stride, so only that rectangle is touched.
    uint8_t* dst[4] = {canvas.bits() + static_cast<qsizetype>(r.top()) * canvas.bytesPerLine() + r.left() * 4,
                       nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(canvas.bytesPerLine()), 0, 0, 0};
    return sws_scale(context_, frame->data, frame->linesize, 0, frame->height, dst, dstStride) > 0;
  }

 private:
  SwsContext* context_ = nullptr;
};

// `source` fitted into `area` with its shape kept, centred.
QRect Fit(QSize source, const QRect& area) {
  // An empty source fills the whole area. Example: 1920x1080 into a 640x480 area becomes 640x360,
  // rounded to even sizes and placed 60 pixels down.
  if (source.isEmpty()) return area;
  QSize s = source.scaled(area.size(), Qt::KeepAspectRatio);
  // Even sizes, as the YUV 4:2:0 conversion needs.
  s = QSize(s.width() & ~1, s.height() & ~1);
  return QRect(area.left() + (area.width() - s.width()) / 2, area.top() + (area.height() - s.height()) / 2,
               s.width(), s.height());
}

QSize Even(QSize s) {
  // Rounds down to even and never below 2x2; e.g. 1919x1081 becomes 1918x1080 and 1x1 becomes 2x2.
  return QSize(std::max(2, s.width() & ~1), std::max(2, s.height() & ~1));
}

// Where each camera's picture goes.
struct Areas {
  QRect front, rear;  // empty: not shown
};
// `camera` is the size of one camera's picture. rearSource is the rear picture's size; when it is
// empty, 16:9 is used.
Areas LayoutAreas(ExportLayout layout, QSize camera, QSize rearSource) {
  const QRect whole(QPoint(0, 0), camera);
  switch (layout) {
    case ExportLayout::SideBySide:
      // Here the canvas is two cameras wide, as ExportPictureSize makes it, and the rear sits in
      // the right half.
      return {whole, whole.translated(camera.width(), 0)};
    case ExportLayout::Inset: {
      // The rear in the top right corner, a third of the width, clear of the overlay at the bottom.
      const int margin = std::max(4, camera.height() / 40) & ~1;
      const int w = (camera.width() / 3) & ~1;
      const QSize rs = rearSource.isEmpty() ? QSize(16, 9) : rearSource;
      // Example: camera 1920x1080 gives margin 26 and width 640; a 1280x720 rear gives height 360,
      // so the rectangle is (1254, 26, 640, 360).
      const int h = (w * rs.height() / std::max(1, rs.width())) & ~1;
      return {whole, QRect(camera.width() - margin - w, margin, w, h)};
    }
    case ExportLayout::FrontOnly:
      return {whole, {}};
    case ExportLayout::RearOnly:
      return {{}, whole};
  }
  // Reached only with a value outside the enum.
  return {whole, {}};
}

// The output file: a temporary file beside the target, removed unless it was put in place.
class OutputFile {
 public:
  // Removes the temporary file unless Commit succeeded, so a failed or cancelled export leaves no
  // partial file.
  ~OutputFile() {
    if (!temp_.isEmpty()) QFile::remove(temp_);
  }
  bool Create(const QString& target, QString& error) {
    const QFileInfo fi(target);
    // A hidden name in the target's own folder, e.g. /out/clip.mp4 gives /out/.clip.mp4.XXXXXX, so
    // the final rename stays within one file system.
    QByteArray pattern = QFile::encodeName(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() +
                                           QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(pattern.data());  // 0600, made new
    if (fd < 0) {
      error = QStringLiteral("Can't write in %1: %2")
                  .arg(fi.absolutePath(), QString::fromLocal8Bit(std::strerror(errno)));
      return false;
    }
    {
      QFile made;  // takes the descriptor only to close it; the encoder opens the file by name
      made.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    }
    temp_ = QFile::decodeName(pattern);
    target_ = fi.absoluteFilePath();
    return true;
  }
  const QString& Temp() const { return temp_; }
  bool Commit(QString& error) {
    // rename replaces an existing target in one step; on failure temp_ is kept and the destructor
    // removes the file.
    if (::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(target_).constData()) != 0) {
      error = QStringLiteral("Can't write %1: %2").arg(target_, QString::fromLocal8Bit(std::strerror(errno)));
      return false;
    }
    temp_.clear();
    return true;
  }

 private:
  QString temp_, target_;
};

// The H.264 encoder and the MP4 muxer.
class Encoder {
 public:
  // avio_closep runs only when the output was opened and Finish has not already closed it.
  ~Encoder() {
    avcodec_free_context(&codec_);
    if (muxer_ && muxer_->pb) avio_closep(&muxer_->pb);
    avformat_free_context(muxer_);
    sws_freeContext(toYuv_);
    av_frame_free(&yuv_);
    av_packet_free(&packet_);
  }

  // Steps in order: the MP4 muxer, the H.264 encoder (libx264 by name first, any H.264 encoder
  // otherwise), the video stream, an optional audio stream copied unchanged from audioIn, the
  // file, the header, then the YUV frame. Each failure sets error and leaves freeing to the
  // destructor.
  bool Open(const QString& path, QSize size, AVRational fps, const QString& preset, const AVStream* audioIn,
            QString& error) {
    const QByteArray file = QFile::encodeName(path);
    if (avformat_alloc_output_context2(&muxer_, nullptr, "mp4", file.constData()) < 0 || !muxer_) {
      error = QStringLiteral("Can't make an MP4 file");
      return false;
    }
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!h264) {
      error = QStringLiteral("This computer's FFmpeg has no H.264 encoder");
      return false;
    }
    codec_ = avcodec_alloc_context3(h264);
    packet_ = av_packet_alloc();
    yuv_ = av_frame_alloc();
    if (!codec_ || !packet_ || !yuv_) {
      error = QStringLiteral("Out of memory");
      return false;
    }
    codec_->width = size.width();
    codec_->height = size.height();
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    // Time base 1/fps, so a frame's pts is simply its index, as Encode sets it.
    codec_->time_base = av_inv_q(fps);
    codec_->framerate = fps;
    // A key frame about every two seconds: 30/1 gives 60, and 30000/1001 gives 59.
    codec_->gop_size = std::max(1, 2 * fps.num / std::max(1, fps.den));
    codec_->thread_count = 0;
    // Containers that want codec headers in the stream parameters get them through this flag,
    // which must be set before the encoder opens.
    if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // These options reach only encoders that know them, as libx264 does; the results of av_opt_set
    // are not used.
    av_opt_set(codec_->priv_data, "preset", preset.toLatin1().constData(), 0);
    av_opt_set(codec_->priv_data, "crf", "21", 0);
    int rc = avcodec_open2(codec_, h264, nullptr);
    if (rc < 0) {
      error = QStringLiteral("Can't start the H.264 encoder (%1)").arg(AvError(rc));
      return false;
    }
    video_ = avformat_new_stream(muxer_, nullptr);
    if (!video_ || avcodec_parameters_from_context(video_->codecpar, codec_) < 0) {
      error = QStringLiteral("Out of memory");
      return false;
    }
    video_->time_base = codec_->time_base;
    video_->avg_frame_rate = fps;
    if (audioIn) {
      audio_ = avformat_new_stream(muxer_, nullptr);
      if (!audio_ || avcodec_parameters_copy(audio_->codecpar, audioIn->codecpar) < 0) {
        error = QStringLiteral("Out of memory");
        return false;
      }
      // Tag 0 lets the MP4 muxer choose its own tag for the copied codec.
      audio_->codecpar->codec_tag = 0;
      audio_->time_base = audioIn->time_base;
      audioInBase_ = audioIn->time_base;
    }
    rc = avio_open(&muxer_->pb, file.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
      error = QStringLiteral("Can't write %1 (%2)").arg(path, AvError(rc));
      return false;
    }
    AVDictionary* options = nullptr;
    // faststart moves the index to the front of the file when the trailer is written.
    av_dict_set(&options, "movflags", "+faststart", 0);
    rc = avformat_write_header(muxer_, &options);
    av_dict_free(&options);
    if (rc < 0) {
      error = QStringLiteral("Can't write %1 (%2)").arg(path, AvError(rc));
      return false;
    }
    yuv_->format = AV_PIX_FMT_YUV420P;
    yuv_->width = size.width();
    yuv_->height = size.height();
    if (av_frame_get_buffer(yuv_, 0) < 0) {
      error = QStringLiteral("Out of memory");
      return false;
    }
    return true;
  }

  // Converts the BGRA canvas into the YUV frame, which the encoder may still hold, hence
  // make_writable first; `index` is the frame number counted from 0.
  bool Encode(const QImage& picture, int64_t index, QString& error) {
    if (av_frame_make_writable(yuv_) < 0) return Failed(error, AVERROR(ENOMEM));
    toYuv_ = sws_getCachedContext(toYuv_, picture.width(), picture.height(), AV_PIX_FMT_BGRA, yuv_->width,
                                  yuv_->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!toYuv_) return Failed(error, AVERROR(ENOMEM));
    const uint8_t* src[4] = {picture.constBits(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(toYuv_, src, srcStride, 0, picture.height(), yuv_->data, yuv_->linesize);
    yuv_->pts = index;
    return Send(yuv_, error);
  }

  // An audio packet of the source, `offset` (in its time base) earlier.
  bool WriteAudio(AVPacket* packet, int64_t offset, QString& error) {
    // With no audio stream set up, packets are accepted and dropped.
    if (!audio_) return true;
    AVPacket* copy = av_packet_clone(packet);
    if (!copy) return Failed(error, AVERROR(ENOMEM));
    // Shifts the packet so the range start becomes time 0: offset 48000 in a 1/48000 time base
    // moves a packet at 1.5 s to 0.5 s. The clone is needed because the reader unreferences the
    // source packet.
    if (copy->pts != AV_NOPTS_VALUE) copy->pts -= offset;
    if (copy->dts != AV_NOPTS_VALUE) copy->dts -= offset;
    av_packet_rescale_ts(copy, audioInBase_, audio_->time_base);
    copy->stream_index = audio_->index;
    // -1 marks the byte position as unknown, since the old value referred to the source file.
    copy->pos = -1;
    const int rc = av_interleaved_write_frame(muxer_, copy);
    av_packet_free(&copy);
    return rc >= 0 || Failed(error, rc);
  }

  // The null frame flushes the encoder's delayed packets before the trailer; closing is checked
  // because buffered bytes are written then.
  bool Finish(QString& error) {
    if (!Send(nullptr, error)) return false;
    const int rc = av_write_trailer(muxer_);
    if (rc < 0) return Failed(error, rc);
    const int closed = avio_closep(&muxer_->pb);
    return closed >= 0 || Failed(error, closed);
  }

 private:
  // Sends one frame, or null to flush, then writes every packet the encoder has ready, rescaled
  // from the codec's time base to the stream's, which write_header may have changed.
  bool Send(const AVFrame* frame, QString& error) {
    int rc = avcodec_send_frame(codec_, frame);
    if (rc < 0) return Failed(error, rc);
    while ((rc = avcodec_receive_packet(codec_, packet_)) == 0) {
      av_packet_rescale_ts(packet_, codec_->time_base, video_->time_base);
      packet_->stream_index = video_->index;
      rc = av_interleaved_write_frame(muxer_, packet_);
      if (rc < 0) return Failed(error, rc);
    }
    // EAGAIN (more frames needed) and EOF (fully flushed) both end the loop normally.
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF || Failed(error, rc);
  }
  static bool Failed(QString& error, int rc) {
    error = QStringLiteral("Can't write the video (%1)").arg(AvError(rc));
    return false;
  }

  AVFormatContext* muxer_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* video_ = nullptr;
  AVStream* audio_ = nullptr;
  AVRational audioInBase_{1, 1};
  AVPacket* packet_ = nullptr;
  AVFrame* yuv_ = nullptr;
  SwsContext* toYuv_ = nullptr;
};

// The rear recording of a front one: drf1_ beside drf0_ in the same folder.
QString RearPathOf(const QString& front) {
  const QFileInfo fi(front);
  QString name = fi.fileName();
  if (!name.startsWith(QStringLiteral("drf0_"))) return QString();
  name[3] = u'1';
  const QString rear = fi.dir().filePath(name);
  return QFileInfo(rear).isFile() ? rear : QString();
}

// Fills a channel; an encrypted recording needs its own password.
bool LoadChannel(const QString& path, const QByteArray& password, ExportPlan::Channel& channel,
                 QString& error) {
  // Plain files need no password. An encrypted one must carry a stored password in its hidden
  // parts, and the given password must match it exactly before the header is deciphered.
  channel.path = path;
  if (!QFileInfo(path).isFile()) {
    error = QStringLiteral("Can't open %1").arg(path);
    return false;
  }
  channel.encrypted = IsEncryptedRecording(path) != 0;
  if (!channel.encrypted) return true;
  const std::optional<HiddenParts> hidden = ReadHiddenParts(path);
  const QByteArray stored = hidden ? FilePassword(*hidden) : QByteArray();
  if (stored.isEmpty()) {
    error = QStringLiteral("%1 is not a recording this program can read").arg(path);
    return false;
  }
  if (password.isEmpty()) {
    error = QStringLiteral("%1 is encrypted: give its password").arg(QFileInfo(path).fileName());
    return false;
  }
  const auto header = password == stored ? DecipherHeader(*hidden, stored) : std::nullopt;
  if (!header) {
    error = QStringLiteral("Wrong password for %1").arg(QFileInfo(path).fileName());
    return false;
  }
  channel.header = *header;
  return true;
}

// Compares resolved paths, so a link or a relative path naming the recording counts as the same; a
// file that does not exist yet is never the same.
bool SameFile(const QString& a, const QString& b) {
  const QFileInfo fa(a), fb(b);
  if (!fa.exists() || !fb.exists()) return false;
  return fa.canonicalFilePath() == fb.canonicalFilePath();
}

}  // namespace

// Maps the layout names to layouts; ExportLayoutName maps them back.
std::optional<ExportLayout> ExportLayoutFromName(const QString& name) {
  if (name == u"side") return ExportLayout::SideBySide;
  if (name == u"inset") return ExportLayout::Inset;
  if (name == u"front") return ExportLayout::FrontOnly;
  if (name == u"rear") return ExportLayout::RearOnly;
  return std::nullopt;
}

QString ExportLayoutName(ExportLayout layout) {
  switch (layout) {
    case ExportLayout::SideBySide:
      return QStringLiteral("side");
    case ExportLayout::Inset:
      return QStringLiteral("inset");
    case ExportLayout::FrontOnly:
      return QStringLiteral("front");
    case ExportLayout::RearOnly:
      return QStringLiteral("rear");
  }
  // Reached only with a value outside the enum.
  return QString();
}

QSize ExportPictureSize(ExportLayout layout, QSize camera) {
  // Side by side needs two camera widths; every other layout is one camera picture.
  return layout == ExportLayout::SideBySide ? QSize(camera.width() * 2, camera.height()) : camera;
}

// With drf0_0001.mp4: from 0 with no end (negative toSeconds) gives 0001_full.mp4, from 5 with no
// end gives 0001_5.0s-end.mp4, and from 12.34 to 20 gives 0001_12.3-20.0s.mp4.
QString DefaultExportName(const QString& frontPath, double fromSeconds, double toSeconds) {
  QString base = QFileInfo(frontPath).completeBaseName();
  if (base.startsWith(QStringLiteral("drf0_")) || base.startsWith(QStringLiteral("drf1_")))
    base = base.mid(5);
  if (toSeconds < 0.0 && fromSeconds <= 0.0) return base + QStringLiteral("_full.mp4");
  const QString from = QString::number(std::max(0.0, fromSeconds), 'f', 1);
  if (toSeconds < 0.0) return QStringLiteral("%1_%2s-end.mp4").arg(base, from);
  return QStringLiteral("%1_%2-%3s.mp4").arg(base, from, QString::number(toSeconds, 'f', 1));
}

// Cheap checks come first (output, range, size), then the channels, so a wrong password is
// reported before the overwrite check. On any failure out.plan stays empty and out.error holds the
// reason.
PreparedExport PrepareExport(const ExportRequest& request) {
  PreparedExport out;
  auto plan = std::make_shared<ExportPlan>();
  plan->request = request;
  plan->layout = request.layout;
  if (request.output.isEmpty()) {
    out.error = QStringLiteral("No file to export to");
    return out;
  }
  // A negative toSeconds means "to the end"; otherwise the end must lie after the start.
  if (request.toSeconds >= 0.0 && request.toSeconds <= request.fromSeconds) {
    out.error = QStringLiteral("The range is empty: its end is not after its start");
    return out;
  }
  if (request.fromSeconds < 0.0) {
    out.error = QStringLiteral("The range starts before the recording");
    return out;
  }
  // An empty size keeps the camera's own size.
  if (!request.size.isEmpty() && (request.size.width() < 16 || request.size.height() < 16 ||
                                  request.size.width() > 8192 || request.size.height() > 8192)) {
    out.error = QStringLiteral("The picture size must be between 16x16 and 8192x8192");
    return out;
  }
  if (!LoadChannel(request.front, request.password, plan->front, out.error)) return out;
  const QString rear = RearPathOf(request.front);
  if (!rear.isEmpty()) {
    ExportPlan::Channel channel;
    // The rear uses the same password as the front, and a rear that fails to load fails the whole
    // export.
    if (!LoadChannel(rear, request.password, channel, out.error)) return out;
    plan->rear = channel;
  }
  if (SameFile(request.output, request.front) || (plan->rear && SameFile(request.output, plan->rear->path))) {
    out.error = QStringLiteral("The export would overwrite the recording itself");
    return out;
  }
  // With no rear, RearOnly cannot be done, and the layouts that show both cameras fall back to the
  // front alone with a note.
  if (!plan->rear) {
    if (request.layout == ExportLayout::RearOnly) {
      out.error = QStringLiteral("This recording has no rear camera file");
      return out;
    }
    if (request.layout != ExportLayout::FrontOnly) {
      plan->layout = ExportLayout::FrontOnly;
      out.note = QStringLiteral("Only the front camera recorded: exported the front picture alone");
    }
  }
  // The drive data; whatever the reader would say goes nowhere (a recording without usable drive
  // data exports with a note on the picture instead).
  if (request.overlay) {
    // For as long as `scope` lives, prompts raised while reading go to a scripted set instead of
    // windows.
    ScriptedPrompts quiet;
    ScopedPrompts scope(quiet);
    int result = 0;
    if (plan->front.encrypted) {
      PatchedHeaderSource source(plan->front.path, plan->front.header);
      result = ReadRecordingInfo(source, true, plan->info, plan->front.path);
    } else {
      result = ReadRecordingInfo(plan->front.path, true, plan->info, plan->front.path);
    }
    // Results below 2 count as no usable drive data, and the info is reset.
    if (result < 2) ResetRecordingInfo(plan->info);
  }
  out.plan = std::move(plan);
  return out;
}

// Runs on the worker thread. The master channel, whose frames set the timing, is the front, or the
// rear for RearOnly. Each early return carries its reason in message or the Cancelled status, and
// OutputFile removes the partial file.
ExportResult RunExport(const ExportPlan& plan, std::stop_token stop,
                       const std::function<void(const ExportProgress&)>& progress) {
  ExportResult result;
  const ExportRequest& req = plan.request;
  av_log_set_level(AV_LOG_ERROR);  // the encoder's statistics are nothing for the user
  const bool rearMaster = plan.layout == ExportLayout::RearOnly;
  const bool wantOther =
      plan.rear && (plan.layout == ExportLayout::SideBySide || plan.layout == ExportLayout::Inset);

  Input master, other;
  // The master must open; if the other channel fails, the export only gains a note and the rear
  // area shows a placeholder.
  if (!master.Open(rearMaster ? *plan.rear : plan.front, result.message)) return result;
  bool otherOpen = false;
  QString note;
  if (wantOther) {
    QString why;
    otherOpen = other.Open(*plan.rear, why);
    if (!otherOpen) note = QStringLiteral("The rear recording could not be read: ") + why;
  }

  const AVRational fps = master.FrameRate();
  const double frame = 1.0 / av_q2d(fps), half = frame / 2.0;
  const double duration = master.Duration();
  const double from = req.fromSeconds;
  // No end, or an end past a known duration, is replaced by the duration.
  const double to =
      req.toSeconds < 0.0 || (duration > 0.0 && req.toSeconds > duration) ? duration : req.toSeconds;
  // A start within half a frame of the end leaves nothing to show.
  if (duration > 0.0 && from >= duration - half) {
    result.message = QStringLiteral("The range starts after the end of the recording");
    return result;
  }
  // Frames expected, used only for progress; e.g. 10 s at 30 fps gives 300, and never less than 1.
  const int total = std::max(1, static_cast<int>(std::lround((to - from) * av_q2d(fps))));

  const QSize camera = Even(req.size.isEmpty() ? master.Size() : req.size);
  const QSize pictureSize = ExportPictureSize(plan.layout, camera);
  const Areas areas = LayoutAreas(plan.layout, camera, otherOpen ? other.Size() : QSize());
  const QRect masterArea = rearMaster ? areas.rear : areas.front;

  OutputFile file;
  if (!file.Create(req.output, result.message)) return result;
  // Audio comes only from the master and only when it is the front, so a rear-only export is
  // silent.
  const bool withAudio = !rearMaster && master.AudioStream();
  Encoder encoder;
  if (!encoder.Open(file.Temp(), pictureSize, fps, req.x264Preset, withAudio ? master.AudioStream() : nullptr,
                    result.message))
    return result;

  // Both channels seek to the key frame before `from`; frames before the range are decoded but
  // skipped in the loop.
  master.SeekTo(from);
  if (otherOpen) other.SeekTo(from);
  Follower follower(other);

  // The audio start plus the range start in the audio time base; subtracting it from each kept
  // packet starts the audio near 0 with the video. E.g. start 0 and from 2 s at 1/44100 give
  // 88200.
  const int64_t audioOffset =
      withAudio ? master.AudioStart() +
                      static_cast<int64_t>(std::llround(from / av_q2d(master.AudioStream()->time_base)))
                : 0;
  QString audioError;
  // NextFrame calls this for each audio packet read while decoding video. Packets outside [from,
  // to) are dropped, and after the first write error no more are written; the error is reported
  // after the next picture.
  const auto audio = [&](AVPacket* packet, const AVStream* stream) {
    if (!withAudio || !audioError.isEmpty() || packet->pts == AV_NOPTS_VALUE) return;
    const double t = static_cast<double>(packet->pts - master.AudioStart()) * av_q2d(stream->time_base);
    if (t < from || t >= to) return;
    encoder.WriteAudio(packet, audioOffset, audioError);
  };

  const OverlayGeometry geometry = OverlayGeometryFor(pictureSize);
  const QImage dialFace = req.overlay ? SpeedDialImage(req.speedKmh, std::nullopt) : QImage();
  QImage canvas(pictureSize, QImage::Format_RGB32);
  Scaler masterScaler, otherScaler;
  QElapsedTimer clock;
  clock.start();
  int done = 0;
  double seconds = 0.0;
  while (AVFrame* picture = master.NextFrame(seconds, audio)) {
    if (stop.stop_requested()) {
      result.status = ExportStatus::Cancelled;
      return result;
    }
    if (seconds < from - half) continue;  // decoded from the key frame on, shown from the range on
    // A frame within half a frame of the end already belongs past the range.
    if (seconds >= to - half) break;
    // Black fills whatever no picture covers, such as letterbox bars or an empty rear area.
    canvas.fill(Qt::black);
    const QRect masterRect = Fit(QSize(picture->width, picture->height), masterArea);
    if (!masterScaler.Draw(picture, canvas, masterRect)) {
      result.message = QStringLiteral("Can't scale the picture");
      return result;
    }
    // follower.At runs on every master frame so the other channel keeps pace with the master.
    const AVFrame* rearPicture = otherOpen ? follower.At(seconds, half) : nullptr;
    if (wantOther && rearPicture) {
      if (!otherScaler.Draw(rearPicture, canvas,
                            Fit(QSize(rearPicture->width, rearPicture->height), areas.rear))) {
        result.message = QStringLiteral("Can't scale the picture");
        return result;
      }
    }
    // A painter is made only when something is painted over the pictures.
    if (req.overlay || (wantOther && !rearPicture)) {
      QPainter painter(&canvas);
      if (wantOther && !rearPicture)
        PaintMissingPicture(painter, areas.rear, QStringLiteral("No rear picture"));
      if (req.overlay)
        PaintOverlay(painter, geometry, OverlayValuesAt(plan.info, seconds), req.speedKmh, dialFace);
    }
    // The frame count is the pts, so output timing is regular at the master's rate whatever the
    // source timestamps were.
    if (!encoder.Encode(canvas, done, result.message)) return result;
    if (!audioError.isEmpty()) {
      result.message = audioError;
      return result;
    }
    ++done;
    if (progress) {
      ExportProgress p;
      p.framesDone = done;
      p.framesTotal = std::max(total, done);
      // The time left comes from the mean time per frame so far, once 5 frames are done: 10 s for
      // 100 of 300 frames gives 20 s.
      if (done >= 5) p.secondsLeft = clock.elapsed() / 1000.0 / done * std::max(0, p.framesTotal - done);
      progress(p);
    }
  }
  // A stop requested after the last frame still cancels, before the file is finished.
  if (stop.stop_requested()) {
    result.status = ExportStatus::Cancelled;
    return result;
  }
  if (done == 0) {
    result.message = QStringLiteral("No picture of the range could be decoded");
    return result;
  }
  // The temporary file replaces the target only after the trailer is written.
  if (!encoder.Finish(result.message) || !file.Commit(result.message)) return result;
  result.status = ExportStatus::Done;
  // A finished export returns the note about the rear recording, or empty, as its message.
  result.message = note;
  result.frames = done;
  result.pictureSize = pictureSize;
  return result;
}

ClipExporter::ClipExporter(QObject* parent) : QObject(parent) {}

// Requests a stop and waits, so RunExport does not run past this object's lifetime.
ClipExporter::~ClipExporter() {
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
}

// Prepares on the calling thread so request errors come back at once; only a ready plan starts the
// worker. running_ is read and set only on this object's thread.
bool ClipExporter::Start(const ExportRequest& request, QString* error) {
  if (running_) {
    if (error) *error = QStringLiteral("An export is running");
    return false;
  }
  PreparedExport prepared = PrepareExport(request);
  if (!prepared.plan) {
    if (error) *error = prepared.error;
    return false;
  }
  // A worker that has already posted Finished can still be joinable, so it is joined before the
  // new thread is assigned.
  if (worker_.joinable()) worker_.join();  // the last export has ended
  running_ = true;
  std::shared_ptr<ExportPlan> plan = prepared.plan;
  const QString note = prepared.note;
  worker_ = std::jthread([this, plan, note](std::stop_token stop) {
    // Worker thread: results travel to the object's thread by queued calls.
    const ExportResult r = RunExport(*plan, stop, [this](const ExportProgress& p) {
      // Each progress report is posted to this object's thread, with a copy of p travelling in the
      // call.
      QMetaObject::invokeMethod(
          this, [this, p] { Q_EMIT Progress(p.framesDone, p.framesTotal, p.secondsLeft); },
          Qt::QueuedConnection);
    });
    QString message = r.message;
    // The plan's note comes first, then RunExport's note, on separate lines.
    if (r.status == ExportStatus::Done && !note.isEmpty())
      message = message.isEmpty() ? note : note + u'\n' + message;
    const QString output = plan->request.output;
    const int status = static_cast<int>(r.status);
    QMetaObject::invokeMethod(
        this,
        [this, status, message, output] {
          // running_ is cleared on this object's thread just before Finished, so a slot connected
          // to Finished may Start the next export.
          running_ = false;
          Q_EMIT Finished(status, message, output);
        },
        Qt::QueuedConnection);
  });
  return true;
}

// Only asks RunExport to stop. Finished still arrives, with Cancelled when the stop is seen before
// the file is finished.
void ClipExporter::Cancel() {
  if (worker_.joinable()) worker_.request_stop();
}

}  // namespace kv
