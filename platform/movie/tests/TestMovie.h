/*
 * Encodes frames with libavcodec and muxes them with libavformat into a movie whose pixels are
 * known in advance, as a test can call the same Pixel function to get the expected bytes.
 * WriteMovie opens the encoders and writes the header, then sends one picture and, if asked, one
 * stretch of sound for each frame, and at the end flushes the encoders and writes the trailer. The
 * flag ok carries a failure past the remaining steps to the common cleanup.
 */
#pragma once
// Writes small AVI movies for tests: lossless FFV1 video (so every pixel
// comes back as written) and, when asked, a 16-bit PCM tone.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace movietest {

// The colour (blue, green, red) of pixel (x, y) of frame f.
using Pixel = std::function<void(int f, int x, int y, uint8_t& b, uint8_t& g, uint8_t& r)>;

// The sums wrap modulo 256. Blue and red both depend on f, so neighbouring frames differ and a
// frame in the wrong place is noticed.
inline void Gradient(int f, int x, int y, uint8_t& b, uint8_t& g, uint8_t& r)
{
    b = static_cast<uint8_t>(x * 7 + f), g = static_cast<uint8_t>(y * 5), r = static_cast<uint8_t>(40 * f + 3);
}

inline bool WriteMovie(const std::string& path, int width, int height, int frames, int fps, bool audio,
                       const Pixel& pixel = Gradient)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "avi", path.c_str()) < 0) return false;
    bool ok = true;
    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    AVStream* vs = avformat_new_stream(out, nullptr);
    AVCodecContext* v = avcodec_alloc_context3(vcodec);
    v->width = width, v->height = height, v->pix_fmt = AV_PIX_FMT_BGR0;
    // One tick is one frame, so a frame's number serves as its time stamp: at 25 a second, pts 6
    // means 0.24 s.
    v->time_base = AVRational{1, fps}, vs->time_base = v->time_base;
    ok = ok && avcodec_open2(v, vcodec, nullptr) >= 0 && avcodec_parameters_from_context(vs->codecpar, v) >= 0;
    AVCodecContext* a = nullptr;
    AVStream* as = nullptr;
    if (ok && audio) {
        const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        as = avformat_new_stream(out, nullptr);
        a = avcodec_alloc_context3(acodec);
        a->sample_rate = 22050, a->sample_fmt = AV_SAMPLE_FMT_S16;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_channel_layout_copy(&a->ch_layout, &mono);
        a->time_base = AVRational{1, 22050}, as->time_base = a->time_base;
        ok = avcodec_open2(a, acodec, nullptr) >= 0 && avcodec_parameters_from_context(as->codecpar, a) >= 0;
    }
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    // Empties the encoder until it wants more input or is finished. The muxer may have picked
    // another time base while writing the header, hence the rescaling; the interleaved write takes
    // over the packet's data and leaves the packet blank for the next round.
    auto drain = [&](AVCodecContext* c, AVStream* s) {
        while (avcodec_receive_packet(c, packet) >= 0) {
            av_packet_rescale_ts(packet, c->time_base, s->time_base);
            packet->stream_index = s->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    AVFrame* frame = av_frame_alloc();
    const int samplesPerFrame = 22050 / fps;
    for (int f = 0; ok && f < frames; ++f) {
        frame->format = v->pix_fmt, frame->width = width, frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int y = 0; ok && y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows may be padded for alignment, so they are linesize bytes apart, not width x
                // 4.
                uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * 4;
                pixel(f, x, y, p[0], p[1], p[2]);
                p[3] = 0;
            }
        frame->pts = f;
        ok = ok && avcodec_send_frame(v, frame) >= 0;
        drain(v, vs);
        av_frame_unref(frame);
        if (ok && a != nullptr) {
            frame->format = a->sample_fmt, frame->nb_samples = samplesPerFrame;
            av_channel_layout_copy(&frame->ch_layout, &a->ch_layout);
            frame->sample_rate = a->sample_rate;
            ok = av_frame_get_buffer(frame, 0) >= 0;
            auto* s = reinterpret_cast<int16_t*>(frame->data[0]);
            // The phase counts samples from the start of the movie, so the tone runs on without a
            // click where two frames meet.
            for (int i = 0; ok && i < samplesPerFrame; ++i)
                s[i] = static_cast<int16_t>(8000 * std::sin((f * samplesPerFrame + i) * 0.05));
            frame->pts = static_cast<int64_t>(f) * samplesPerFrame;
            ok = ok && avcodec_send_frame(a, frame) >= 0;
            drain(a, as);
            av_frame_unref(frame);
        }
    }
    if (ok) {
        // A null frame tells the encoder that no more will come, so that drain also gets the
        // packets it was holding back.
        avcodec_send_frame(v, nullptr);
        drain(v, vs);
        if (a != nullptr) {
            avcodec_send_frame(a, nullptr);
            drain(a, as);
        }
        ok = av_write_trailer(out) >= 0;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&v);
    avcodec_free_context(&a);
    if (out->pb != nullptr) avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

} // namespace movietest
