/*
 * Encodes a MovieFile's pictures and sound into a WebM or MP4 file through FFmpeg's libraries.
 * Export picks the encoders from the file's extension, fills an Output with the format context,
 * the streams, the encoder contexts and one reused packet, then opens the file and writes the
 * header, which needs every stream made first. It walks the frames in order, decodes each through
 * MovieFile::Picture and converts it from RGB to YUV 4:2:0. Before each picture it sends the sound
 * up to half a second past it through a resampler and a FIFO into encoder-sized frames.
 * Output::Encode writes every packet interleaved, and the trailer comes last after both encoders
 * are flushed.
 */
#include "tools/movie/MovieExporter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>

namespace orvell_movie {

namespace {

// Adapts FFmpeg's free functions that take a pointer to the pointer, so unique_ptr can call them
// with the plain pointer it holds.
template <typename T, void (*F)(T**)>
struct Freer {
  void operator()(T* p) const { F(&p); }
};
using CodecContext = std::unique_ptr<AVCodecContext, Freer<AVCodecContext, avcodec_free_context>>;
using Frame = std::unique_ptr<AVFrame, Freer<AVFrame, av_frame_free>>;
using Packet = std::unique_ptr<AVPacket, Freer<AVPacket, av_packet_free>>;
using Resampler = std::unique_ptr<SwrContext, Freer<SwrContext, swr_free>>;
// Closes the file only when the muxer opened one; formats with AVFMT_NOFILE have no pb of their
// own.
struct FormatCloser {
  void operator()(AVFormatContext* f) const {
    if (f->pb && !(f->oformat->flags & AVFMT_NOFILE)) avio_closep(&f->pb);
    avformat_free_context(f);
  }
};
struct ScalerFreer {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct FifoFreer {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

// Turns an FFmpeg error code into its text, for the messages Fail stores.
std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Stores TEXT in WHY when there is one, and returns false so a caller can write "return
// Fail(...)".
bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// Members are destroyed in reverse order, so the packet and encoders are freed before the format
// context that owns the streams.
struct Output {
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  AVStream* videoStream{nullptr};
  AVStream* audioStream{nullptr};
  CodecContext video;
  CodecContext audio;
  Packet packet{av_packet_alloc()};
  // Duration in milliseconds given to every video packet; Export sets it to the movie's frame
  // interval.
  std::int64_t videoFrameMs{100};

  // Sends FRAME (null: flush) to ENCODER and writes what comes out; false with WHY on error.
  bool Encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame, std::string* why) {
    int result = avcodec_send_frame(encoder, frame);
    if (result < 0) return Fail(why, std::string("encoding failed: ") + AvError(result));
    for (;;) {
      result = avcodec_receive_packet(encoder, packet.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) return Fail(why, std::string("encoding failed: ") + AvError(result));
      // A picture lasts until the next one; the last one for one frame interval, which ends the
      // pictures where the movie ends (an encoder's own guess may be far longer).
      if (stream == videoStream) packet->duration = videoFrameMs;
      // The muxer may pick its own stream time base in avformat_write_header, so each packet is
      // converted from the encoder's base.
      av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      result = av_interleaved_write_frame(format.get(), packet.get());
      if (result < 0) return Fail(why, std::string("writing failed: ") + AvError(result));
    }
  }
};

}  // namespace

bool MovieExporter::Export(MovieFile& movie, const std::string& out, const Progress& progress, std::string* why) {
  if (!movie.CanShowPictures(why)) return false;
  av_log_set_level(AV_LOG_ERROR);  // the encoders' own chatter is not for the people who export
  const auto dot = out.rfind('.');
  const std::string kind = dot == std::string::npos ? "" : out.substr(dot + 1);
  // Only the extension chooses the encoders; any other ending leaves videoName null and is refused
  // below.
  const char* videoName = kind == "webm" ? "libvpx-vp9" : kind == "mp4" ? "libx264" : nullptr;
  const char* audioName = kind == "webm" ? "libopus" : kind == "mp4" ? "aac" : nullptr;
  if (!videoName) return Fail(why, "unknown output kind for " + out + " (use .webm or .mp4)");
  const AVCodec* videoCodec = avcodec_find_encoder_by_name(videoName);
  const AVCodec* audioCodec = avcodec_find_encoder_by_name(audioName);
  if (!videoCodec || !audioCodec)
    return Fail(why, std::string("FFmpeg's libraries here have no ") + (videoCodec ? audioName : videoName) + " encoder");

  const platform::FbrMovie& fbr = movie.Movie();
  // Clears the lowest bit so both sizes are even, e.g. 321 becomes 320, which 4:2:0 chroma planes
  // need.
  const int width = movie.Width() & ~1, height = movie.Height() & ~1;
  if (width <= 0 || height <= 0) return Fail(why, "the movie's pictures are too small to export");
  const int sampleRate = fbr.SampleRate();
  const bool withSound = sampleRate > 0 && !fbr.sound.empty();
  // For example, 40 ms gives 25 fps; an interval of 0 counts as 1 ms, and one longer than a second
  // rounds down to 0 and is raised to 1.
  const int fps = std::max(1, static_cast<int>(1000 / std::max<std::uint32_t>(1, fbr.FrameIntervalMs())));

  Output o;
  o.videoFrameMs = std::max<std::uint32_t>(1, fbr.FrameIntervalMs());
  AVFormatContext* format = nullptr;
  int result = avformat_alloc_output_context2(&format, nullptr, nullptr, out.c_str());
  if (result < 0 || !format) return Fail(why, "cannot make " + out + ": " + AvError(result));
  o.format.reset(format);

  // Pictures.
  o.video.reset(avcodec_alloc_context3(videoCodec));
  o.video->width = width;
  o.video->height = height;
  o.video->pix_fmt = AV_PIX_FMT_YUV420P;
  // A 1/1000 base lets frame times in milliseconds be used as pts directly.
  o.video->time_base = AVRational{1, 1000};
  o.video->framerate = AVRational{fps, 1};  // the most; frames that repeat the one before are left out
  // At most ten seconds' worth of encoded frames between key frames, e.g. 250 at 25 fps.
  o.video->gop_size = fps * 10;
  o.video->thread_count = 0;  // the encoder's choice for the cores there are (faster than 2 on two cores)
  // Containers that keep codec headers once need them in extradata, and the flag only counts when
  // set before avcodec_open2.
  if (o.format->oformat->flags & AVFMT_GLOBALHEADER) o.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  if (kind == "webm") {
    // Fastest VP9 settings with constant quality; bit_rate 0 keeps libvpx from targeting a bit
    // rate alongside the crf.
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set(&options, "cpu-used", "8", 0);
    av_dict_set(&options, "row-mt", "1", 0);
    av_dict_set(&options, "crf", "32", 0);
    o.video->bit_rate = 0;
  } else {
    av_dict_set(&options, "preset", "superfast", 0);
    av_dict_set(&options, "crf", "23", 0);
  }
  result = avcodec_open2(o.video.get(), videoCodec, &options);
  // avcodec_open2 leaves unused options in the dictionary, so it is freed either way.
  av_dict_free(&options);
  if (result < 0) return Fail(why, std::string("cannot open the ") + videoName + " encoder: " + AvError(result));
  o.videoStream = avformat_new_stream(o.format.get(), nullptr);
  // Only a request; the muxer may change it when the header is written.
  o.videoStream->time_base = o.video->time_base;
  o.videoStream->avg_frame_rate = o.video->framerate;
  // Copied after opening so the parameters include the extradata the encoder made.
  avcodec_parameters_from_context(o.videoStream->codecpar, o.video.get());

  // Sound.
  Resampler resampler;
  std::unique_ptr<AVAudioFifo, FifoFreer> fifo;
  if (withSound) {
    o.audio.reset(avcodec_alloc_context3(audioCodec));
    // The encoder's first listed sample format, or planar float when it lists none.
    o.audio->sample_fmt = audioCodec->sample_fmts ? audioCodec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    o.audio->sample_rate = 48000;
    if (audioCodec->supported_samplerates) {
      // Takes the encoder's first listed rate unless 48000 is among them; with no list it stays
      // 48000.
      o.audio->sample_rate = audioCodec->supported_samplerates[0];
      for (const int* r = audioCodec->supported_samplerates; *r; ++r)
        if (*r == 48000) o.audio->sample_rate = 48000;
    }
    // Output is mono, like the movie's samples.
    av_channel_layout_default(&o.audio->ch_layout, 1);
    o.audio->bit_rate = 64000;
    o.audio->time_base = AVRational{1, o.audio->sample_rate};
    if (o.format->oformat->flags & AVFMT_GLOBALHEADER) o.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    result = avcodec_open2(o.audio.get(), audioCodec, nullptr);
    if (result < 0) return Fail(why, std::string("cannot open the ") + audioName + " encoder: " + AvError(result));
    o.audioStream = avformat_new_stream(o.format.get(), nullptr);
    o.audioStream->time_base = o.audio->time_base;
    avcodec_parameters_from_context(o.audioStream->codecpar, o.audio.get());
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    SwrContext* swr = nullptr;
    // Converts mono 16-bit samples at the movie's rate into the encoder's layout, format and rate.
    swr_alloc_set_opts2(&swr, &o.audio->ch_layout, o.audio->sample_fmt, o.audio->sample_rate, &mono, AV_SAMPLE_FMT_S16,
                        sampleRate, 0, nullptr);
    resampler.reset(swr);
    if (!swr || swr_init(swr) < 0) return Fail(why, "cannot resample the sound");
    // Sized for one second of output to start with; writes grow it as needed.
    fifo.reset(av_audio_fifo_alloc(o.audio->sample_fmt, 1, o.audio->sample_rate));
  }

  // The file must be open before avformat_write_header, which writes to it.
  if (!(o.format->oformat->flags & AVFMT_NOFILE)) {
    result = avio_open(&o.format->pb, out.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) return Fail(why, "cannot create " + out + ": " + AvError(result));
  }
  result = avformat_write_header(o.format.get(), nullptr);
  if (result < 0) return Fail(why, "cannot write " + out + ": " + AvError(result));

  // Same size in and out, so point sampling only converts the colours; RGB32 reads each pixel as
  // one native 32-bit value.
  std::unique_ptr<SwsContext, ScalerFreer> scaler(sws_getContext(width, height, AV_PIX_FMT_RGB32, width, height,
                                                                  AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr));
  Frame picture(av_frame_alloc());
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = width;
  picture->height = height;
  // One picture buffer is reused for every frame.
  av_frame_get_buffer(picture.get(), 0);

  // Sound in: the movie's samples; sound out: encoder frames, each stamped with its first sample.
  std::size_t soundIn = 0;
  std::int64_t soundOut = 0;
  // Encoders that report no fixed frame size get 1024 samples per frame.
  const int frameSize = withSound && o.audio->frame_size > 0 ? o.audio->frame_size : 1024;
  // Resamples the movie's samples up to SECONDS into the FIFO and encodes every full frame it
  // holds; with LAST it also drains the resampler, pads the tail and flushes the encoder.
  auto encodeSoundUntil = [&](double seconds, bool last) {
    if (!withSound) return true;
    // For example, 2.5 s at 22050 Hz gives sample 55125, capped at the number of samples there
    // are.
    const auto until = std::min(fbr.sound.size(), static_cast<std::size_t>(std::max(0.0, seconds) * sampleRate));
    if (until > soundIn) {
      const int count = static_cast<int>(until - soundIn);
      // Room for every output sample that COUNT inputs plus what the resampler still buffers can
      // make.
      const int room = swr_get_out_samples(resampler.get(), count);
      Frame converted(av_frame_alloc());
      converted->format = o.audio->sample_fmt;
      converted->nb_samples = room;
      av_channel_layout_copy(&converted->ch_layout, &o.audio->ch_layout);
      av_frame_get_buffer(converted.get(), 0);
      const auto* in = reinterpret_cast<const std::uint8_t*>(fbr.sound.data() + soundIn);
      const int made = swr_convert(resampler.get(), converted->data, room, &in, count);
      if (made > 0) av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(converted->data), made);
      soundIn = until;
    }
    if (last) {
      // What the resampler still holds.
      Frame rest(av_frame_alloc());
      rest->format = o.audio->sample_fmt;
      // 4096 samples of room for what the resampler holds back; anything beyond that is not
      // drained.
      rest->nb_samples = 4096;
      av_channel_layout_copy(&rest->ch_layout, &o.audio->ch_layout);
      av_frame_get_buffer(rest.get(), 0);
      const int made = swr_convert(resampler.get(), rest->data, 4096, nullptr, 0);
      if (made > 0) av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(rest->data), made);
    }
    while (av_audio_fifo_size(fifo.get()) >= frameSize || (last && av_audio_fifo_size(fifo.get()) > 0)) {
      const int take = std::min(frameSize, av_audio_fifo_size(fifo.get()));
      Frame frame(av_frame_alloc());
      frame->format = o.audio->sample_fmt;
      frame->nb_samples = frameSize;
      av_channel_layout_copy(&frame->ch_layout, &o.audio->ch_layout);
      frame->sample_rate = o.audio->sample_rate;
      av_frame_get_buffer(frame.get(), 0);
      // Silence first, so a short last frame is padded to the full size when the encoder needs
      // fixed frames.
      av_samples_set_silence(frame->data, 0, frameSize, 1, o.audio->sample_fmt);
      av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->data), take);
      // Encoders that accept variable frame sizes get only the real samples in the last frame.
      if (take < frameSize && (audioCodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) frame->nb_samples = take;
      // Stamped in samples, since the audio time base is one over the output rate.
      frame->pts = soundOut;
      soundOut += frame->nb_samples;
      if (!o.Encode(o.audio.get(), o.audioStream, frame.get(), why)) return false;
    }
    // A null frame tells the encoder to write what it still holds.
    if (last) return o.Encode(o.audio.get(), o.audioStream, nullptr, why);
    return true;
  };

  const auto& frames = fbr.frames;
  // At least 1 so the progress fraction never divides by zero.
  const double total = std::max<double>(1.0, static_cast<double>(frames.size()));
  std::int64_t lastPts = -1;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const platform::Picture* source = movie.Picture(i, why);
    if (!source) break;  // a damaged frame ends the export where it is, like a cut movie
    // Pictures smaller than the even-cut size cannot fill the frame and are skipped.
    if (source->width < width || source->height < height) continue;
    const std::int64_t pts = frames[i].timeMs;
    // Stamps must rise, so a frame whose time is not after the last one written is dropped.
    if (pts <= lastPts) continue;
    // A frame that repeats the picture before it is left out (the picture stays on screen until
    // the next one), except at least once a second and at the end, which fixes the length.
    if (lastPts >= 0 && !movie.Changed() && i + 1 < frames.size() && pts - lastPts < 1000) {
      // Progress still advances for the frames left out.
      if (progress) progress(static_cast<double>(i + 1) / total);
      continue;
    }
    lastPts = pts;
    // Sound is kept half a second ahead of the picture being encoded.
    if (!encodeSoundUntil(pts / 1000.0 + 0.5, false)) return false;
    // Gives the picture a new buffer if the encoder still holds a reference to the old one.
    av_frame_make_writable(picture.get());
    const auto* rows = reinterpret_cast<const std::uint8_t*>(source->pixels.data());
    // Rows are the source's full width, so a wider source only gives its first WIDTH columns.
    const int stride = source->width * 4;
    sws_scale(scaler.get(), &rows, &stride, 0, height, picture->data, picture->linesize);
    picture->pts = pts;
    if (!o.Encode(o.video.get(), o.videoStream, picture.get(), why)) return false;
    if (progress) progress(static_cast<double>(i + 1) / total);
  }
  // Flushing the video encoder writes the frames it still holds back.
  if (!o.Encode(o.video.get(), o.videoStream, nullptr, why)) return false;
  // One second past the end of the sound so every sample is taken; the max keeps a zero rate from
  // dividing by zero.
  if (!encodeSoundUntil(static_cast<double>(fbr.sound.size()) / std::max(1, sampleRate) + 1.0, true)) return false;
  // The trailer completes the file; a failure here still leaves a file on disk.
  result = av_write_trailer(o.format.get());
  if (result < 0) return Fail(why, "cannot finish " + out + ": " + AvError(result));
  return true;
}

}  // namespace orvell_movie
