/*
 * Turns RGBA pictures and interleaved stereo floats into an encoded video file through libav.
 * Create sets things up in the order the library needs: container, streams and encoders, then the
 * file and its header. AddFrame and AddAudio stamp their input from running counters and pass it
 * to Encode, which moves finished packets into the container. The first failure stays in the error
 * string and makes later calls return false. Finish has to come last, since it flushes the
 * encoders and writes the trailer; destroying the object only frees memory and closes the file.
 */
#include "engine/video/VideoEncoder.h"

#include "engine/video/VideoFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <vector>

namespace dz {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

// Holds the libav state in raw pointers that start out null. Create can therefore give up at any
// step and drop the object: the destructor frees what exists, and the free functions accept null
// for the rest.
struct VideoEncoder::Impl {
    VideoEncodeSettings settings;
    std::string path;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int64_t frames = 0;
    // Samples per channel sent so far, which is also the next sound frame's timestamp, because the
    // sound's time base is 1 / audioRate.
    int64_t audioSamples = 0;
    std::vector<float> pending; // interleaved stereo not yet a whole encoder frame
    bool headerWritten = false;
    bool finished = false;

    ~Impl() {
        sws_freeContext(scaler);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format) {
            // The file handle must be closed before the context that points to it is freed.
            // Formats flagged AVFMT_NOFILE had no handle opened by Create.
            if (format->pb && !(format->oformat->flags & AVFMT_NOFILE))
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends a frame (or null to flush) and writes every packet that comes out.
    bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
        if (int r = avcodec_send_frame(codec, frame); r < 0) {
            error = path + ": encoding failed (" + AvError(r) + ")";
            return false;
        }
        // One frame can yield no packet, one or several. EAGAIN means the encoder wants more input
        // and EOF that a flush has emptied it; both are normal ends of the loop.
        while (true) {
            const int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0) {
                error = path + ": encoding failed (" + AvError(r) + ")";
                return false;
            }
            // Encoders count in their own time base, the container in the stream's. With 1/30 for
            // the encoder and 1/15360 for the stream, picture 3 gets the stamp 3 * 15360 / 30 =
            // 1536.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's reference and leaves the packet blank, so it can
            // be reused in the next round without an unref.
            if (int w = av_interleaved_write_frame(format, packet); w < 0) {
                error = path + ": cannot write (" + AvError(w) + ")";
                return false;
            }
        }
    }

    // Moves the first count stereo pairs out of pending into one planar frame and encodes it.
    // pending must hold at least that many pairs, which AddAudio checks and Finish ensures by
    // padding.
    bool EncodeSound(int count, std::string& error) {
        // The encoder may still hold a reference to the previous samples; this gives the frame a
        // buffer of its own before they are overwritten.
        if (av_frame_make_writable(sound) < 0) {
            error = path + ": out of memory";
            return false;
        }
        sound->nb_samples = count;
        float* left = reinterpret_cast<float*>(sound->data[0]);
        float* right = reinterpret_cast<float*>(sound->data[1]);
        for (int i = 0; i < count; ++i) {
            // Interleaved to planar: pair 3 is read from pending[6] (left) and pending[7] (right).
            left[i] = pending[static_cast<size_t>(i) * 2];
            right[i] = pending[static_cast<size_t>(i) * 2 + 1];
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(count) * 2);
        sound->pts = audioSamples;
        audioSamples += count;
        return Encode(audio, audioStream, sound, error);
    }
};

std::unique_ptr<VideoEncoder> VideoEncoder::Create(const std::string& path,
                                                   const VideoEncodeSettings& settings, std::string& error) {
    // The 4:2:0 pixel format stores one colour sample per 2 x 2 block of pixels, hence the even
    // sides: 1280 x 720 passes, 1281 x 720 is refused.
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2 ||
        settings.frameRate <= 0) {
        error = path + ": the picture size must be even and the frame rate positive";
        return nullptr;
    }
    QuietLibav();
    std::unique_ptr<VideoEncoder> out(new VideoEncoder());
    out->impl = std::make_unique<Impl>();
    Impl& p = *out->impl;
    p.settings = settings;
    p.path = path;
    if (int r = avformat_alloc_output_context2(&p.format, nullptr, nullptr, path.c_str());
        r < 0 || !p.format) {
        error = path + ": no container for this file name (" + AvError(r) + ")";
        return nullptr;
    }
    const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!mpeg4) {
        error = path + ": this libavcodec has no MPEG-4 encoder";
        return nullptr;
    }
    p.videoStream = avformat_new_stream(p.format, nullptr);
    p.video = avcodec_alloc_context3(mpeg4);
    p.packet = av_packet_alloc();
    p.picture = av_frame_alloc();
    if (!p.videoStream || !p.video || !p.packet || !p.picture) {
        error = path + ": out of memory";
        return nullptr;
    }
    p.video->width = settings.width;
    p.video->height = settings.height;
    p.video->time_base = AVRational{1, settings.frameRate};
    p.video->framerate = AVRational{settings.frameRate, 1};
    p.video->pix_fmt = AV_PIX_FMT_YUV420P;
    p.video->gop_size = settings.frameRate; // a key frame a second
    // Without B-frames no picture has to wait for a later one, so packets come out in the order
    // the pictures went in.
    p.video->max_b_frames = 0;
    p.video->flags |= AV_CODEC_FLAG_QSCALE;
    // With AV_CODEC_FLAG_QSCALE the encoder works at a fixed quantiser instead of a bit rate.
    // libav wants it in lambda units: quality 4 becomes 4 * 118 = 472, and a quality of 0 is
    // raised to 2 first.
    p.video->global_quality = FF_QP2LAMBDA * std::clamp(settings.quality, 2, 31);
    p.video->thread_count = 1;
    // Some containers keep the codec headers once in the file header instead of in the stream. The
    // encoder has to know before avcodec_open2.
    if (p.format->oformat->flags & AVFMT_GLOBALHEADER)
        p.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int r = avcodec_open2(p.video, mpeg4, nullptr); r < 0) {
        error = path + ": cannot open the picture encoder (" + AvError(r) + ")";
        return nullptr;
    }
    // Copied after the open, because opening the encoder produces the extra data that the
    // container's header needs.
    avcodec_parameters_from_context(p.videoStream->codecpar, p.video);
    p.videoStream->time_base = p.video->time_base;
    p.videoStream->avg_frame_rate = p.video->framerate;
    p.picture->format = p.video->pix_fmt;
    p.picture->width = settings.width;
    p.picture->height = settings.height;
    if (av_frame_get_buffer(p.picture, 0) < 0) {
        error = path + ": out of memory";
        return nullptr;
    }
    if (settings.audio) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac) {
            error = path + ": this libavcodec has no AAC encoder";
            return nullptr;
        }
        p.audioStream = avformat_new_stream(p.format, nullptr);
        p.audio = avcodec_alloc_context3(aac);
        p.sound = av_frame_alloc();
        if (!p.audioStream || !p.audio || !p.sound) {
            error = path + ": out of memory";
            return nullptr;
        }
        p.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        p.audio->sample_rate = settings.audioRate;
        p.audio->bit_rate = 128000;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&p.audio->ch_layout, &stereo);
        p.audio->time_base = AVRational{1, settings.audioRate};
        if (p.format->oformat->flags & AVFMT_GLOBALHEADER)
            p.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int r = avcodec_open2(p.audio, aac, nullptr); r < 0) {
            error = path + ": cannot open the sound encoder (" + AvError(r) + ")";
            return nullptr;
        }
        avcodec_parameters_from_context(p.audioStream->codecpar, p.audio);
        p.audioStream->time_base = p.audio->time_base;
        p.sound->format = p.audio->sample_fmt;
        p.sound->sample_rate = p.audio->sample_rate;
        av_channel_layout_copy(&p.sound->ch_layout, &p.audio->ch_layout);
        // The encoder fixes its frame size when it opens. Zero means it takes any size, and then
        // 1024 samples are used; AddAudio and Finish read the chunk size back from this field.
        p.sound->nb_samples = p.audio->frame_size > 0 ? p.audio->frame_size : 1024;
        if (av_frame_get_buffer(p.sound, 0) < 0) {
            error = path + ": out of memory";
            return nullptr;
        }
    }
    if (!(p.format->oformat->flags & AVFMT_NOFILE)) {
        if (int r = avio_open(&p.format->pb, path.c_str(), AVIO_FLAG_WRITE); r < 0) {
            error = path + ": cannot create the file (" + AvError(r) + ")";
            return nullptr;
        }
    }
    // Both streams must be complete by now, as the header describes them. The muxer may change
    // their time bases here, which is why Encode rescales every packet.
    if (int r = avformat_write_header(p.format, nullptr); r < 0) {
        error = path + ": cannot write the header (" + AvError(r) + ")";
        return nullptr;
    }
    p.headerWritten = true;
    p.scaler = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGBA, settings.width,
                              settings.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!p.scaler) {
        error = path + ": cannot set up the colour conversion";
        return nullptr;
    }
    return out;
}

// Defined here because the unique_ptr can delete Impl only where the type is complete.
VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::AddFrame(const uint8_t* rgba) {
    Impl& p = *impl;
    if (p.finished || !error.empty())
        return false;
    if (av_frame_make_writable(p.picture) < 0) {
        error = p.path + ": out of memory";
        return false;
    }
    const uint8_t* planes[4] = {rgba, nullptr, nullptr, nullptr};
    // RGBA is a single packed plane with no padding between rows: 1280 pixels make a stride of
    // 5120 bytes.
    const int strides[4] = {p.settings.width * 4, 0, 0, 0};
    sws_scale(p.scaler, planes, strides, 0, p.settings.height, p.picture->data, p.picture->linesize);
    p.picture->pts = p.frames++;
    return p.Encode(p.video, p.videoStream, p.picture, error);
}

bool VideoEncoder::AddAudio(const float* stereo, int frames) {
    Impl& p = *impl;
    if (!p.audio || p.finished || !error.empty() || frames < 0)
        return false;
    p.pending.insert(p.pending.end(), stereo, stereo + static_cast<size_t>(frames) * 2);
    // Encodes whole chunks only and keeps the rest for the next call. With a chunk of 1024, calls
    // of 1000 and 100 pairs encode one frame in the second call and leave 76 pairs pending.
    const int chunk = p.sound->nb_samples;
    while (static_cast<int>(p.pending.size() / 2) >= chunk)
        if (!p.EncodeSound(chunk, error))
            return false;
    return true;
}

bool VideoEncoder::Finish() {
    Impl& p = *impl;
    if (p.finished)
        return error.empty();
    // Set before the work, so a Finish that failed is not run again; a second call only reports
    // whether an error is stored.
    p.finished = true;
    if (!error.empty())
        return false;
    if (p.audio) {
        const int chunk = p.sound->nb_samples;
        if (!p.pending.empty()) {
            // AddAudio leaves less than one chunk behind after a success, so this resize only
            // grows: 76 pairs become 1024.
            p.pending.resize(static_cast<size_t>(chunk) * 2, 0.0f); // the last frame padded with silence
            if (!p.EncodeSound(chunk, error))
                return false;
        }
        // A null frame starts the flush. The encoder takes no frames after it, which the finished
        // flag enforces in AddFrame and AddAudio.
        if (!p.Encode(p.audio, p.audioStream, nullptr, error))
            return false;
    }
    if (!p.Encode(p.video, p.videoStream, nullptr, error))
        return false;
    if (int r = av_write_trailer(p.format); r < 0) {
        error = p.path + ": cannot finish the file (" + AvError(r) + ")";
        return false;
    }
    return true;
}

} // namespace dz
