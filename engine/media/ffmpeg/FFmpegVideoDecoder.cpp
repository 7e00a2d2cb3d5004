#include "engine/media/ffmpeg/FFmpegVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return text;
}

// Pictures larger than this are refused: a damaged header must not make the player allocate
// gigabytes for one frame.
constexpr int kMaxVideoSide = 8192;
// Sound tracks outside these bounds are refused as damaged.
constexpr int kMinSoundRate = 1000;
constexpr int kMaxSoundRate = 384000;
constexpr int kMaxSoundChannels = 64;

class FFmpegVideoDecoder final : public VideoDecoder {
 public:
  ~FFmpegVideoDecoder() override {
    swr_free(&resampler);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  bool Open(const char* path, std::string& error) override {
    if (!OpenStream(path, AVMEDIA_TYPE_VIDEO, error)) return false;
    width = codec->width;
    height = codec->height;
    if (width <= 0 || height <= 0 || width > kMaxVideoSide || height > kMaxVideoSide)
      return Fail(error, "bad picture size " + std::to_string(width) + " x " + std::to_string(height), 0);
    duration = StreamLength();
    return Ready(error);
  }

  int GetWidth() const override { return width; }
  int GetHeight() const override { return height; }
  double GetDuration() const override { return duration; }

  bool NextFrame(std::vector<uint32_t>& pixels, double& time) override {
    while (Decode()) {
      const int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
      double at = stamp != AV_NOPTS_VALUE ? double(stamp) * timeBase : lastTime + FrameLength();
      at -= origin;
      if (!std::isfinite(at)) at = lastTime;
      lastTime = at;
      // After a seek the pictures before the target are decoded and dropped.
      if (at + 0.001 < skipUntil) continue;
      skipUntil = -1.0;
      if (!Convert(pixels)) return false;
      time = at < 0.0 ? 0.0 : at;
      return true;
    }
    return false;
  }

  // Files without an index seek to a byte position, where the next picture need not be a
  // key picture: the seek steps back a second at a time until the first key picture it finds
  // lies at or before the target, and decoding starts there.
  bool Seek(double seconds) override {
    if (seconds < 0.0) seconds = 0.0;
    const double start = origin;
    for (double back = 0.0;; back += 1.0) {
      const double target = std::max(seconds - back, 0.0) + start;
      if (av_seek_frame(format, -1, int64_t(target * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD) < 0) return false;
      avcodec_flush_buffers(codec);
      flushing = ended = false;
      const double key = ReadKeyPacket();
      if (key < 0.0) return false;
      if (key - start <= seconds + FrameLength() * 0.5 || target <= start) break;
    }
    avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    lastTime = seconds;
    skipUntil = seconds;
    return true;
  }

  bool OpenSoundTrack(const char* path, std::string& error) override {
    error.clear();
    if (!OpenStream(path, AVMEDIA_TYPE_AUDIO, error)) return false;
    const int inChannels = codec->ch_layout.nb_channels;
    if (codec->sample_rate < kMinSoundRate || codec->sample_rate > kMaxSoundRate || inChannels <= 0 ||
        inChannels > kMaxSoundChannels)
      return Fail(error, "bad sound format " + std::to_string(inChannels) + " channels at " +
                             std::to_string(codec->sample_rate) + " Hz", 0);
    soundRate = codec->sample_rate;
    soundChannels = inChannels >= 2 ? 2 : 1;
    AVChannelLayout outLayout = {};
    av_channel_layout_default(&outLayout, soundChannels);
    AVChannelLayout inLayout = {};
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&inLayout, inChannels);
    else av_channel_layout_copy(&inLayout, &codec->ch_layout);
    int result = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, soundRate, &inLayout, codec->sample_fmt,
                                 soundRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (result < 0 || !resampler) return Fail(error, "cannot convert its sound", result);
    result = swr_init(resampler);
    if (result < 0) return Fail(error, "cannot convert its sound", result);
    soundLength = StreamLength();
    return Ready(error);
  }

  int GetSoundChannels() const override { return soundChannels; }
  int GetSoundRate() const override { return soundRate; }
  double GetSoundLength() const override { return soundLength; }

  int ReadSound(char* data, int bytes) override {
    const int frameBytes = soundChannels * 2;
    if (!resampler || frameBytes == 0) return 0;
    bytes -= bytes % frameBytes;
    int size = 0;
    while (size < bytes) {
      if (pendingAt == pending.size()) {
        pending.clear();
        pendingAt = 0;
        if (!DecodeSound()) break;
        continue;
      }
      const int n = int(std::min(size_t(bytes - size), pending.size() - pendingAt));
      std::memcpy(data + size, pending.data() + pendingAt, size_t(n));
      pendingAt += size_t(n);
      size += n;
    }
    soundDelivered += size / frameBytes;
    return size;
  }

  bool SeekSound(double seconds) override {
    if (!resampler) return false;
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    seconds = std::min(seconds, 1e7);  // a time the seek's 64-bit units hold
    const double start = origin;
    if (av_seek_frame(format, -1, int64_t((seconds + start) * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(codec);
    swr_close(resampler);
    swr_init(resampler);
    flushing = ended = false;
    pending.clear();
    pendingAt = 0;
    soundBase = seconds;
    soundDelivered = 0;
    skipUntil = seconds;
    return true;
  }

  double TellSound() const override { return soundRate > 0 ? soundBase + double(soundDelivered) / soundRate : 0.0; }

 private:
  // Decodes the next piece of the sound track into pending; false at its end. Samples before
  // a seek's target are dropped.
  bool DecodeSound() {
    const int frameBytes = soundChannels * 2;
    while (Decode()) {
      if (frame->nb_samples <= 0) continue;
      const int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
      double at = stamp != AV_NOPTS_VALUE ? double(stamp) * timeBase : -1.0;
      if (at >= 0.0) at -= origin;
      const int room = swr_get_out_samples(resampler, frame->nb_samples);
      if (room <= 0) continue;
      pending.resize(size_t(room) * size_t(frameBytes));
      uint8_t* out[1] = {pending.data()};
      const int converted =
          swr_convert(resampler, out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      if (converted <= 0) {
        pending.clear();
        continue;
      }
      pending.resize(size_t(converted) * size_t(frameBytes));
      pendingAt = 0;
      if (skipUntil >= 0.0) {
        if (at < 0.0 || !std::isfinite(at)) at = skipUntil;
        const double skip = (skipUntil - at) * soundRate;
        if (skip >= double(converted)) {
          pending.clear();
          continue;
        }
        if (skip > 0.0) pendingAt = size_t(skip) * size_t(frameBytes);
        skipUntil = -1.0;
      }
      return true;
    }
    return false;
  }

  // The file time of the video's time 0: the start of its pictures, so that a sound track
  // that begins before them (an encoder's delay) leaves the pictures' times alone and its
  // samples keep their place beside the pictures; the file's start without pictures.
  // Opens the file and the decoder of its best stream of the kind (the pictures or the
  // sound); false with the reason, or for a file without sound with none.
  bool OpenStream(const char* path, AVMediaType kind, std::string& error) {
    const bool pictures = kind == AVMEDIA_TYPE_VIDEO;
    int result = avformat_open_input(&format, path, nullptr, nullptr);
    if (result < 0) return Fail(error, "cannot open the file", result);
    result = avformat_find_stream_info(format, nullptr);
    if (result < 0) return Fail(error, "cannot read its streams", result);
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, kind, -1, -1, &decoder, 0);
    if (!pictures && stream == AVERROR_STREAM_NOT_FOUND) return false;  // a silent video
    if (stream < 0 || !decoder)
      return Fail(error, pictures ? "no video stream that can be decoded" : "no sound track that can be decoded",
                  stream < 0 ? stream : 0);
    codec = avcodec_alloc_context3(decoder);
    if (!codec) return Fail(error, "out of memory", 0);
    result = avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    if (result < 0) return Fail(error, pictures ? "bad codec parameters" : "bad sound codec parameters", result);
    codec->thread_count = 1;
    result = avcodec_open2(codec, decoder, nullptr);
    if (result < 0) return Fail(error, pictures ? "cannot open the decoder" : "cannot open the sound decoder", result);
    timeBase = av_q2d(format->streams[stream]->time_base);
    return true;
  }

  // The stream's own length where the file tells it (a sound track may run on past the
  // pictures), else the file's; 0 when unknown. A length guessed from the bit rate (a cut
  // file) is none.
  double StreamLength() const {
    double length = 0.0;
    if (format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return 0.0;
    if (format->streams[stream]->duration != AV_NOPTS_VALUE && format->streams[stream]->duration > 0)
      length = double(format->streams[stream]->duration) * timeBase;
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
      length = double(format->duration) / AV_TIME_BASE;
    return std::isfinite(length) && length > 0.0 ? length : 0.0;
  }

  // The frame and packet of the decoding, and the video's time origin.
  bool Ready(std::string& error) {
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet) return Fail(error, "out of memory", 0);
    origin = FindOrigin();
    return true;
  }

  double FindOrigin() const {
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && format->streams[video]->start_time != AV_NOPTS_VALUE)
      return double(format->streams[video]->start_time) * av_q2d(format->streams[video]->time_base);
    return format->start_time != AV_NOPTS_VALUE ? double(format->start_time) / AV_TIME_BASE : 0.0;
  }

  bool Fail(std::string& error, const std::string& what, int code) {
    error = what;
    if (code < 0) error += " (" + AvErrorText(code) + ")";
    return false;
  }

  // Reads up to the next key picture of the video stream into packet: its time (file time),
  // or -1 when the file ends first.
  double ReadKeyPacket() {
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream && (packet->flags & AV_PKT_FLAG_KEY)) {
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        return stamp != AV_NOPTS_VALUE ? double(stamp) * timeBase : 0.0;
      }
      av_packet_unref(packet);
    }
    return -1.0;
  }

  double FrameLength() const {
    AVRational rate = format->streams[stream]->avg_frame_rate;
    double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    return fps > 0.0 ? 1.0 / fps : 0.04;
  }

  // The next decoded picture (or piece of sound) into frame; false at the end. Every packet read moves through
  // the file, so the loop ends with the file even when packets do not decode.
  bool Decode() {
    while (!ended) {
      const int received = avcodec_receive_frame(codec, frame);
      if (received == 0) return true;
      if (received != AVERROR(EAGAIN) || flushing) {
        ended = true;
        break;
      }
      const int read = av_read_frame(format, packet);
      if (read < 0) {
        flushing = true;
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      if (packet->stream_index == stream) avcodec_send_packet(codec, packet);  // a bad packet is dropped
      av_packet_unref(packet);
    }
    return false;
  }

  bool Convert(std::vector<uint32_t>& pixels) {
    if (frame->width != width || frame->height != height || frame->format < 0) return false;
    scaler = sws_getCachedContext(scaler, width, height, AVPixelFormat(frame->format), width, height, AV_PIX_FMT_BGRA,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return false;
    pixels.resize(size_t(width) * size_t(height));
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    if (sws_scale(scaler, frame->data, frame->linesize, 0, height, planes, strides) != height) return false;
    // BGRA bytes are 0xAARRGGBB words on the little-endian machines the game runs on.
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    return true;
  }

  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  std::vector<uint8_t> pending;  // converted samples not read yet
  size_t pendingAt = 0;
  int soundRate = 0, soundChannels = 0;
  double soundLength = 0.0;
  double soundBase = 0.0;       // the time of the first sample after the last seek
  int64_t soundDelivered = 0;   // sample frames read since then
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int stream = -1;
  int width = 0, height = 0;
  double timeBase = 0.0;
  double origin = 0.0;  // FindOrigin
  double duration = 0.0;
  double lastTime = 0.0;
  double skipUntil = -1.0;
  bool flushing = false;
  bool ended = false;
};

}  // namespace

std::unique_ptr<VideoDecoder> CreateFFmpegVideoDecoder() {
  // The player reports what fails itself, naming the file; the libraries stay quiet.
  static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
  (void)quiet;
  return std::make_unique<FFmpegVideoDecoder>();
}
