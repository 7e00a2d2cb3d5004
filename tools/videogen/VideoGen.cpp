// videogen <data folder>: writes the demo game's videos and the pictures of its exit slide
// show below the folder: sequences/Seq1_Intro.wmv (the intro, four seconds),
// sequences/credits.wmv (the credits, three seconds), both 320 x 240 pixels at 25 pictures a
// second in Windows Media Video 8 in an ASF file, the intro with its sound track inside (a
// 440 Hz tone, mono, 22,050 samples a second in Windows Media Audio 2), and
// graphics/slides/exit_1.png to exit_3.png (320 x 240). Every picture and sample is made from
// its number alone and the encoders run bit-exact on one thread, so the output is the same on
// every run.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/DataFolderArgument.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kRate = 25;

struct Rgb {
  uint8_t r, g, b;
};
using Picture = std::vector<Rgb>;
using Painter = std::function<void(Picture&, int frame)>;
// The sound track's sample (-1 to 1) at the time in seconds.
using Voice = std::function<double(double time)>;

constexpr int kSoundRate = 22050;

uint8_t Mix(int a, int b, double t) { return uint8_t(std::lround(a + (b - a) * t)); }

void FillRect(Picture& p, int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = std::max(y0, 0); y < std::min(y1, kHeight); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x) p[size_t(y) * kWidth + x] = c;
}

// The intro, four seconds: a dusk sky over a dark ridge grows brighter while a sun rises from
// the left for a second, with a bar at the top that tells the picture's time; the picture then
// stands still for two seconds (under the subtitle) and fades to black in the last second.
void PaintIntro(Picture& p, int frame) {
  const double time = double(frame) / kRate;
  const double t = std::min(time, 1.0);
  const double fade = time > 3.0 ? std::max(0.0, 4.0 - time) : 1.0;
  const double light = 0.3 + 0.7 * t;
  for (int y = 0; y < kHeight; ++y) {
    const double v = double(y) / kHeight;
    const Rgb sky{Mix(30, 230, light * (1.0 - v * 0.5)), Mix(20, 140, light * v), Mix(80, 60, v)};
    for (int x = 0; x < kWidth; ++x) p[size_t(y) * kWidth + x] = sky;
  }
  const int sunX = 60 + int(t * 120.0), sunY = 170 - int(t * 80.0);
  for (int y = sunY - 18; y <= sunY + 18; ++y)
    for (int x = sunX - 18; x <= sunX + 18; ++x)
      if ((x - sunX) * (x - sunX) + (y - sunY) * (y - sunY) <= 18 * 18 && x >= 0 && x < kWidth && y >= 0 &&
          y < kHeight)
        p[size_t(y) * kWidth + x] = Rgb{255, 220, 90};
  for (int x = 0; x < kWidth; ++x) {
    const int ridge = 180 + int(18.0 * std::sin(x * 0.03) + 8.0 * std::sin(x * 0.11));
    FillRect(p, x, ridge, x + 1, kHeight, Rgb{20, 30, 20});
  }
  FillRect(p, 0, 0, int(kWidth * t), 6, Rgb{240, 240, 240});
  for (Rgb& c : p) c = Rgb{Mix(0, c.r, fade), Mix(0, c.g, fade), Mix(0, c.b, fade)};
}

// The intro's sound: a 440 Hz tone at a quarter of full scale, faded in and out over 20 ms
// at its ends (four seconds, as the pictures).
double IntroTone(double time) {
  const double edge = std::clamp(std::min(time, 4.0 - time) / 0.02, 0.0, 1.0);
  return 0.25 * edge * std::sin(2.0 * M_PI * 440.0 * time);
}

// The credits: three plain panels of colour, one a second, with a white frame.
void PaintCredits(Picture& p, int frame) {
  static const Rgb panels[3] = {{120, 30, 30}, {30, 100, 40}, {30, 40, 120}};
  const Rgb c = panels[std::min(frame / kRate, 2)];
  FillRect(p, 0, 0, kWidth, kHeight, Rgb{240, 240, 240});
  FillRect(p, 8, 8, kWidth - 8, kHeight - 8, c);
}

// The exit slides: a coloured field with stripes, one kind for each slide.
void PaintSlide(Picture& p, int slide) {
  static const Rgb fields[3] = {{200, 160, 60}, {60, 150, 180}, {150, 70, 150}};
  FillRect(p, 0, 0, kWidth, kHeight, fields[slide]);
  for (int i = 0; i <= slide; ++i) FillRect(p, 40 + i * 50, 60, 70 + i * 50, 180, Rgb{250, 250, 250});
}

bool Check(int result, const char* what, const std::string& file) {
  if (result >= 0) return true;
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(result, text, sizeof(text));
  std::fprintf(stderr, "videogen: %s: %s failed: %s\n", file.c_str(), what, text);
  return false;
}

// Encodes the frames (and, with a voice, a sound track of the same length) into an ASF file.
bool WriteVideo(const std::string& file, int frames, const Painter& paint, const Voice& voice = nullptr) {
  AVFormatContext* format = nullptr;
  if (!Check(avformat_alloc_output_context2(&format, nullptr, "asf", file.c_str()), "the container", file)) return false;
  format->flags |= AVFMT_FLAG_BITEXACT;
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_WMV2);
  if (!encoder) {
    std::fprintf(stderr, "videogen: no WMV2 encoder in this FFmpeg\n");
    return false;
  }
  AVStream* stream = avformat_new_stream(format, nullptr);
  AVCodecContext* codec = avcodec_alloc_context3(encoder);
  codec->width = kWidth;
  codec->height = kHeight;
  codec->time_base = AVRational{1, kRate};
  codec->framerate = AVRational{kRate, 1};
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->bit_rate = 1500000;
  codec->gop_size = kRate;
  codec->max_b_frames = 0;
  codec->thread_count = 1;
  codec->flags |= AV_CODEC_FLAG_BITEXACT;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  bool ok = Check(avcodec_open2(codec, encoder, nullptr), "the encoder", file) &&
            Check(avcodec_parameters_from_context(stream->codecpar, codec), "the stream", file);
  stream->time_base = codec->time_base;
  AVStream* soundStream = nullptr;
  AVCodecContext* sound = nullptr;
  if (ok && voice) {
    const AVCodec* soundEncoder = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!soundEncoder) {
      std::fprintf(stderr, "videogen: no WMA2 encoder in this FFmpeg\n");
      ok = false;
    } else {
      soundStream = avformat_new_stream(format, nullptr);
      sound = avcodec_alloc_context3(soundEncoder);
      sound->sample_fmt = AV_SAMPLE_FMT_FLTP;
      sound->sample_rate = kSoundRate;
      av_channel_layout_default(&sound->ch_layout, 1);
      sound->bit_rate = 64000;
      sound->time_base = AVRational{1, kSoundRate};
      sound->thread_count = 1;
      sound->flags |= AV_CODEC_FLAG_BITEXACT;
      if (format->oformat->flags & AVFMT_GLOBALHEADER) sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      ok = Check(avcodec_open2(sound, soundEncoder, nullptr), "the sound encoder", file) &&
           Check(avcodec_parameters_from_context(soundStream->codecpar, sound), "the sound stream", file);
      soundStream->time_base = sound->time_base;
    }
  }
  if (ok) ok = Check(avio_open(&format->pb, file.c_str(), AVIO_FLAG_WRITE), "opening", file);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "fflags", "bitexact", 0);
  if (ok) ok = Check(avformat_write_header(format, &options), "the header", file);
  av_dict_free(&options);

  SwsContext* scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGB24, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                      SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
  AVFrame* frame = av_frame_alloc();
  frame->format = codec->pix_fmt;
  frame->width = kWidth;
  frame->height = kHeight;
  if (ok) ok = Check(av_frame_get_buffer(frame, 0), "a picture", file);
  AVPacket* packet = av_packet_alloc();
  auto drainCodec = [&](AVCodecContext* from, AVStream* to) {
    while (ok) {
      const int r = avcodec_receive_packet(from, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
      if (!Check(r, "encoding", file)) return;
      av_packet_rescale_ts(packet, from->time_base, to->time_base);
      packet->stream_index = to->index;
      ok = Check(av_interleaved_write_frame(format, packet), "writing", file);
    }
  };
  auto drain = [&]() { drainCodec(codec, stream); };
  // The sound in the encoder's frames, written up to the time of each picture so that the
  // two streams interleave.
  AVFrame* samples = nullptr;
  int64_t soundAt = 0;
  const int64_t soundEnd = int64_t(frames) * kSoundRate / kRate;
  if (ok && sound) {
    samples = av_frame_alloc();
    samples->format = sound->sample_fmt;
    samples->nb_samples = sound->frame_size > 0 ? sound->frame_size : 2048;
    samples->sample_rate = kSoundRate;
    av_channel_layout_copy(&samples->ch_layout, &sound->ch_layout);
    ok = Check(av_frame_get_buffer(samples, 0), "a sound frame", file);
  }
  auto writeSound = [&](int64_t until) {
    while (ok && sound && soundAt < until && soundAt < soundEnd) {
      ok = Check(av_frame_make_writable(samples), "a sound frame", file);
      float* out = reinterpret_cast<float*>(samples->data[0]);
      for (int i = 0; i < samples->nb_samples; ++i) {
        const int64_t n = soundAt + i;
        out[i] = n < soundEnd ? float(voice(double(n) / kSoundRate)) : 0.0f;
      }
      samples->pts = soundAt;
      soundAt += samples->nb_samples;
      if (ok) ok = Check(avcodec_send_frame(sound, samples), "encoding the sound", file);
      drainCodec(sound, soundStream);
    }
  };
  Picture picture(size_t(kWidth) * kHeight);
  for (int i = 0; ok && i < frames; ++i) {
    paint(picture, i);
    ok = Check(av_frame_make_writable(frame), "a picture", file);
    const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(picture.data())};
    const int strides[1] = {kWidth * 3};
    sws_scale(scaler, source, strides, 0, kHeight, frame->data, frame->linesize);
    frame->pts = i;
    if (ok) ok = Check(avcodec_send_frame(codec, frame), "encoding", file);
    drain();
    writeSound(int64_t(i + 1) * kSoundRate / kRate);
  }
  writeSound(soundEnd);
  if (ok) avcodec_send_frame(codec, nullptr);
  drain();
  if (ok && sound) {
    avcodec_send_frame(sound, nullptr);
    drainCodec(sound, soundStream);
  }
  if (ok) ok = Check(av_write_trailer(format), "the trailer", file);
  av_packet_free(&packet);
  av_frame_free(&frame);
  av_frame_free(&samples);
  sws_freeContext(scaler);
  avcodec_free_context(&codec);
  avcodec_free_context(&sound);
  if (format->pb) avio_closep(&format->pb);
  avformat_free_context(format);
  return ok;
}

bool WritePng(const std::string& file, const Picture& picture) {
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PNG);
  if (!encoder) return false;
  AVCodecContext* codec = avcodec_alloc_context3(encoder);
  codec->width = kWidth;
  codec->height = kHeight;
  codec->pix_fmt = AV_PIX_FMT_RGB24;
  codec->time_base = AVRational{1, 1};
  codec->flags |= AV_CODEC_FLAG_BITEXACT;
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_RGB24;
  frame->width = kWidth;
  frame->height = kHeight;
  AVPacket* packet = av_packet_alloc();
  bool ok = Check(avcodec_open2(codec, encoder, nullptr), "the encoder", file) &&
            Check(av_frame_get_buffer(frame, 0), "a picture", file);
  for (int y = 0; ok && y < kHeight; ++y)
    std::memcpy(frame->data[0] + size_t(y) * frame->linesize[0], picture.data() + size_t(y) * kWidth, kWidth * 3);
  if (ok) ok = Check(avcodec_send_frame(codec, frame), "encoding", file) &&
               Check(avcodec_receive_packet(codec, packet), "encoding", file);
  if (ok) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ok = out && std::fwrite(packet->data, 1, size_t(packet->size), out) == size_t(packet->size);
    if (out && std::fclose(out) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "videogen: cannot write %s\n", file.c_str());
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::filesystem::path> folder = DataFolderArgument(argc, argv, "videogen");
  if (!folder) return 2;
  av_log_set_level(AV_LOG_ERROR);
  const std::filesystem::path root = *folder;
  std::filesystem::create_directories(root / "sequences");
  std::filesystem::create_directories(root / "graphics" / "slides");
  bool ok = WriteVideo((root / "sequences" / "Seq1_Intro.wmv").string(), 4 * kRate, PaintIntro, IntroTone) &&
            WriteVideo((root / "sequences" / "credits.wmv").string(), 3 * kRate, PaintCredits);
  Picture picture(size_t(kWidth) * kHeight);
  for (int i = 0; ok && i < 3; ++i) {
    PaintSlide(picture, i);
    ok = WritePng((root / "graphics" / "slides" / ("exit_" + std::to_string(i + 1) + ".png")).string(), picture);
  }
  return ok ? 0 : 1;
}
