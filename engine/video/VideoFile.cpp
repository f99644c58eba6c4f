/*
 * Reads a video file through libav: pictures one at a time, the sound track in one go. Open finds
 * the picture stream and fills in the info; DecodeNext then leaves each decoded picture in a
 * shared frame and reports its time, and ConvertLast turns that frame into RGBA, so it belongs
 * after a successful DecodeNext. DecodeAudio opens the file a second time with its own decoder,
 * which leaves the position of the pictures untouched. Failures are put into words in an error
 * string that starts with the path.
 */
#include "engine/video/VideoFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <mutex>

namespace dz {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The libav free functions take the address of a pointer and null it. These deleters pass their
// own copy, which lets unique_ptr release the objects on every early return.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// Opens the container and a decoder for its best stream of that kind; false with `error`.
bool OpenStream(const std::string& path, AVMediaType kind, FormatPtr& format, CodecPtr& codec, int& stream,
                std::string& error) {
    // Stays null when the open fails, since libav then frees the context itself. After a success
    // the FormatPtr takes it over at once, so the later failures close the file.
    AVFormatContext* raw = nullptr;
    if (int r = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); r < 0) {
        error = path + ": cannot open the video (" + AvError(r) + ")";
        return false;
    }
    format.reset(raw);
    if (int r = avformat_find_stream_info(format.get(), nullptr); r < 0) {
        error = path + ": no readable streams (" + AvError(r) + ")";
        return false;
    }
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format.get(), kind, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) {
        error = path + (kind == AVMEDIA_TYPE_VIDEO ? ": no video stream" : ": no sound stream");
        return false;
    }
    codec.reset(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar) < 0) {
        error = path + ": cannot set up the decoder";
        return false;
    }
    codec->thread_count = 1; // the game's own threads are busy; one decode thread keeps it steady
    if (int r = avcodec_open2(codec.get(), decoder, nullptr); r < 0) {
        error = path + ": cannot open the decoder (" + AvError(r) + ")";
        return false;
    }
    return true;
}

} // namespace

// The log level is one setting for the whole process, so it is set once, whichever thread comes
// first. From then on libav prints nothing, and failures show only in the error strings.
void QuietLibav() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct VideoFile::Impl {
    FormatPtr format;
    CodecPtr codec;
    int stream = -1;
    PacketPtr packet{av_packet_alloc()};
    FramePtr frame{av_frame_alloc()};
    SwsContext* scaler = nullptr;
    double timeBase = 0;
    // The stamp of the first picture, subtracted from the later ones so that playback starts at 0
    // s.
    int64_t firstPts = AV_NOPTS_VALUE;
    int64_t decoded = 0;
    bool flushed = false; // the end of the file reached: the decoder is being drained
    bool ended = false;

    ~Impl() { sws_freeContext(scaler); }
};

std::unique_ptr<VideoFile> VideoFile::Open(const std::string& path, std::string& error) {
    QuietLibav();
    std::unique_ptr<VideoFile> file(new VideoFile());
    file->impl = std::make_unique<Impl>();
    file->path = path;
    Impl& p = *file->impl;
    if (!p.packet || !p.frame) {
        error = path + ": out of memory";
        return nullptr;
    }
    if (!OpenStream(path, AVMEDIA_TYPE_VIDEO, p.format, p.codec, p.stream, error))
        return nullptr;
    const AVStream* s = p.format->streams[p.stream];
    // The upper limit also bounds the buffer ConvertLast allocates: 8192 x 8192 x 4 bytes is 256
    // MiB.
    if (p.codec->width <= 0 || p.codec->height <= 0 || p.codec->width > 8192 || p.codec->height > 8192) {
        error = path + ": the video has no usable picture size (" + std::to_string(p.codec->width) + " x " +
                std::to_string(p.codec->height) + ")";
        return nullptr;
    }
    p.timeBase = av_q2d(s->time_base);
    VideoInfo& info = file->info;
    info.width = p.codec->width;
    info.height = p.codec->height;
    AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    // A stream's duration counts in its own time base, the container's in microseconds: 12500000
    // there gives 12.5 s. If neither is known, info.duration keeps its initial value.
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        info.duration = static_cast<double>(s->duration) * p.timeBase;
    else if (p.format->duration > 0)
        info.duration = static_cast<double>(p.format->duration) / AV_TIME_BASE;
    // Only looks for a sound stream and does not ask for a decoder, so DecodeAudio can still fail
    // when this is true.
    info.hasAudio = av_find_best_stream(p.format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    return file;
}

VideoFile::~VideoFile() = default;

bool VideoFile::DecodeNext(double& time) {
    Impl& p = *impl;
    if (p.ended)
        return false;
    while (true) {
        // Asks for a picture before feeding the decoder, because one packet can complete several.
        // Only EAGAIN leads on to reading more of the file.
        const int r = avcodec_receive_frame(p.codec.get(), p.frame.get());
        if (r == 0) {
            int64_t pts = p.frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE) {
                // No stamps: count frames at the stream's rate.
                time = info.frameRate > 0 ? static_cast<double>(p.decoded) / info.frameRate : 0.0;
            } else {
                if (p.firstPts == AV_NOPTS_VALUE)
                    p.firstPts = pts;
                // With a time base of 1/15360 and a first stamp of 512, the stamp 1024 gives (1024
                // - 512) / 15360 = 0.033 s.
                time = static_cast<double>(pts - p.firstPts) * p.timeBase;
            }
            ++p.decoded;
            return true;
        }
        if (r == AVERROR_EOF) {
            p.ended = true;
            return false;
        }
        if (r != AVERROR(EAGAIN)) {
            error = path + ": damaged picture data (" + AvError(r) + ")";
            p.ended = true;
            return false;
        }
        // After the flush no more input will come, so a decoder that still asks for some ends the
        // video instead of looping.
        if (p.flushed) {
            p.ended = true;
            return false;
        }
        // The decoder wants more input.
        const int read = av_read_frame(p.format.get(), p.packet.get());
        if (read < 0) {
            if (read != AVERROR_EOF)
                error = path + ": cannot read the file (" + AvError(read) + ")";
            // The null packet makes the decoder give up the pictures it still holds. A read error
            // takes this path too, so DecodeNext can go on returning true for a while with error
            // already set.
            p.flushed = true;
            avcodec_send_packet(p.codec.get(), nullptr);
            continue;
        }
        if (p.packet->stream_index == p.stream) {
            const int sent = avcodec_send_packet(p.codec.get(), p.packet.get());
            // A packet with invalid data is skipped and decoding goes on with the next one; other
            // failures end the video.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                error = path + ": damaged picture data (" + AvError(sent) + ")";
                av_packet_unref(p.packet.get());
                p.ended = true;
                return false;
            }
        }
        // av_read_frame hands out a new reference each time, so packets of other streams must be
        // released as well.
        av_packet_unref(p.packet.get());
    }
}

void VideoFile::ConvertLast(std::vector<uint8_t>& rgba) {
    Impl& p = *impl;
    const size_t bytes = static_cast<size_t>(info.width) * info.height * 4;
    // A buffer of the wrong size is resized and zeroed, so with no picture to convert the caller
    // gets transparent black. A buffer of the right size keeps its old content on the early
    // returns below.
    if (rgba.size() != bytes)
        rgba.assign(bytes, 0);
    if (!p.frame->data[0] || p.frame->width != info.width || p.frame->height != info.height)
        return; // a size change mid-stream: keep the last good picture rather than read out of bounds
    // Reuses the scaler while size and pixel format stay the same, and otherwise frees it and
    // makes a new one. The old pointer must therefore be overwritten with the result.
    p.scaler = sws_getCachedContext(p.scaler, p.frame->width, p.frame->height,
                                    static_cast<AVPixelFormat>(p.frame->format), info.width, info.height,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!p.scaler)
        return;
    uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {info.width * 4, 0, 0, 0};
    sws_scale(p.scaler, p.frame->data, p.frame->linesize, 0, p.frame->height, planes, strides);
}

// Decodes the whole track to interleaved stereo floats at sampleRate and returns it as one clip,
// or null with error set. The memory grows with the length: a minute at 48000 Hz takes 60 * 48000
// * 2 * 4 bytes, about 23 MB.
std::shared_ptr<const AudioClip> VideoFile::DecodeAudio(int sampleRate, std::string& error) const {
    FormatPtr format;
    CodecPtr codec;
    int stream = -1;
    if (!OpenStream(path, AVMEDIA_TYPE_AUDIO, format, codec, stream, error))
        return nullptr;
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // The resampler needs a channel layout for its input; a stream that names no channels is taken
    // as mono.
    if (codec->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&codec->ch_layout, 1);
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, sampleRate, &codec->ch_layout,
                            codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        // swr is a raw pointer without a deleter, so it has to be freed by hand on this exit and
        // again before the last two returns.
        swr_free(&swr);
        error = path + ": cannot convert the sound track";
        return nullptr;
    }
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    std::vector<float> samples;
    auto drain = [&] {
        while (true) {
            const int r = avcodec_receive_frame(codec.get(), frame.get());
            if (r < 0)
                return;
            // An upper bound that includes samples the resampler held back earlier. The vector
            // grows by that much, two floats per sample, and shrinks to what swr_convert really
            // wrote; a negative result counts as none.
            const int capacity = swr_get_out_samples(swr, frame->nb_samples);
            if (capacity <= 0)
                continue;
            const size_t at = samples.size();
            samples.resize(at + static_cast<size_t>(capacity) * 2);
            uint8_t* out = reinterpret_cast<uint8_t*>(samples.data() + at);
            const int got = swr_convert(swr, &out, capacity,
                                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            samples.resize(at + static_cast<size_t>(std::max(got, 0)) * 2);
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        // Draining after each accepted packet makes room in the decoder for the next one. A packet
        // it refuses is passed over, and the track goes on.
        if (packet->stream_index == stream && avcodec_send_packet(codec.get(), packet.get()) >= 0)
            drain();
        av_packet_unref(packet.get());
    }
    // The null packet flushes the decoder, so the last drain collects the frames it had kept back.
    avcodec_send_packet(codec.get(), nullptr);
    drain();
    // What the resampler still holds.
    const int tail = swr_get_out_samples(swr, 0);
    if (tail > 0) {
        const size_t at = samples.size();
        samples.resize(at + static_cast<size_t>(tail) * 2);
        uint8_t* out = reinterpret_cast<uint8_t*>(samples.data() + at);
        // Null input tells the resampler to give out its delayed samples; without this the end of
        // a track whose rate is converted would be cut short.
        const int got = swr_convert(swr, &out, tail, nullptr, 0);
        samples.resize(at + static_cast<size_t>(std::max(got, 0)) * 2);
    }
    swr_free(&swr);
    // A track that decodes to nothing counts as a failure, so a returned clip holds at least one
    // sample.
    if (samples.empty()) {
        error = path + ": the sound track holds no samples";
        return nullptr;
    }
    return std::make_shared<AudioClip>(path, sampleRate, 2, std::move(samples));
}

} // namespace dz
