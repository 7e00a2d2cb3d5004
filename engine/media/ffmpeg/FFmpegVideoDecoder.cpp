#include "engine/media/ffmpeg/FFmpegVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return text;
}

// Pictures larger than this are refused: a damaged header must not make the player allocate
// gigabytes for one frame.
constexpr int kMaxVideoSide = 8192;

class FFmpegVideoDecoder final : public VideoDecoder {
 public:
  ~FFmpegVideoDecoder() override {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  bool Open(const char* path, std::string& error) override {
    int result = avformat_open_input(&format, path, nullptr, nullptr);
    if (result < 0) return Fail(error, "cannot open the file", result);
    result = avformat_find_stream_info(format, nullptr);
    if (result < 0) return Fail(error, "cannot read its streams", result);
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return Fail(error, "no video stream that can be decoded", stream < 0 ? stream : 0);
    codec = avcodec_alloc_context3(decoder);
    if (!codec) return Fail(error, "out of memory", 0);
    result = avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    if (result < 0) return Fail(error, "bad codec parameters", result);
    codec->thread_count = 1;
    result = avcodec_open2(codec, decoder, nullptr);
    if (result < 0) return Fail(error, "cannot open the decoder", result);
    width = codec->width;
    height = codec->height;
    if (width <= 0 || height <= 0 || width > kMaxVideoSide || height > kMaxVideoSide)
      return Fail(error, "bad picture size " + std::to_string(width) + " x " + std::to_string(height), 0);
    timeBase = av_q2d(format->streams[stream]->time_base);
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
      duration = double(format->duration) / AV_TIME_BASE;
    else if (format->streams[stream]->duration != AV_NOPTS_VALUE && format->streams[stream]->duration > 0)
      duration = double(format->streams[stream]->duration) * timeBase;
    if (!std::isfinite(duration) || duration < 0.0) duration = 0.0;
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet) return Fail(error, "out of memory", 0);
    return true;
  }

  int GetWidth() const override { return width; }
  int GetHeight() const override { return height; }
  double GetDuration() const override { return duration; }

  bool NextFrame(std::vector<uint32_t>& pixels, double& time) override {
    while (Decode()) {
      const int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
      double at = stamp != AV_NOPTS_VALUE ? double(stamp) * timeBase : lastTime + FrameLength();
      if (format->start_time != AV_NOPTS_VALUE) at -= double(format->start_time) / AV_TIME_BASE;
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
    const double start = format->start_time != AV_NOPTS_VALUE ? double(format->start_time) / AV_TIME_BASE : 0.0;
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

 private:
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

  // The next decoded picture into frame; false at the end. Every packet read moves through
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
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int stream = -1;
  int width = 0, height = 0;
  double timeBase = 0.0;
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
