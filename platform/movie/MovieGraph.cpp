// The playback graph over libavformat (the source and its streams),
// libavcodec (decoding), libswscale (frames to 24-bit RGB), libswresample
// and SDL audio (the sound output).
#include "platform/movie/MovieGraph.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <SDL.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform::movie {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Not owned: a clock set here must live until it is replaced. Atomic because the streaming threads
// read it without a lock.
std::atomic<const Clock*> sClock{nullptr};

double Now()
{
    if (const Clock* c = sClock.load()) return c->Now();
    return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count();
}

// Frames larger than any texture the display makes are refused.
constexpr int kMaxFrameSide = 2048;
// Audio is decoded at most this far ahead of the clock.
constexpr double kAudioLead = 0.5;
// Every audio stream is resampled to this rate, so that all of them can share one output device.
constexpr int kOutputRate = 44100;

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// One entry per stream of the file, at the same index. The pointers are plain and copying an entry
// does not duplicate what they point to: the AVStream belongs to the format context, the sink to
// the caller, and the decoder, scaler and resampler are freed by ~Impl. A stream with neither sink
// nor audio set has no decoder, and its packets are dropped.
struct Stream {
    MajorType type = MajorType::Other;
    AVStream* stream = nullptr;
    AVCodecContext* decoder = nullptr;
    VideoSink* sink = nullptr;     // a connected video stream
    bool audio = false;            // a rendered audio stream
    SwsContext* scaler = nullptr;  // video: to BGR24 top row first
    SwrContext* resampler = nullptr;
    std::vector<uint8_t> frame;    // video: one converted frame
};

} // namespace

// Base and heldAt are readings of the clock in use, so a swap during playback would mix two time
// origins and make frames due at the wrong moment.
void SetClock(const Clock* clock) { sClock.store(clock); }

// Shared between the callers' threads and the one streaming thread. The mutex lock covers the
// control state (state, paused, stopping, base, heldAt); eventLock covers the event queue and
// notify. Decoders and converters have no lock: the worker alone uses them while it runs, and
// callers touch them only when it has not started or has been joined.
struct Graph::Impl {
    AVFormatContext* format = nullptr;
    std::vector<Stream> streams;
    SDL_AudioDeviceID device = 0;
    bool audioStarted = false;

    mutable std::mutex lock;
    std::condition_variable wake;
    std::thread worker;
    GraphState state = GraphState::Stopped;
    bool paused = false;       // the worker holds
    bool stopping = false;     // the worker ends
    bool finished = false;     // the worker reached the end of the file
    // Media time t is due at base + t. With base 100, a frame stamped 3.5 is shown when the clock
    // reads 103.5.
    double base = 0.0;         // the clock's time of media time 0
    double heldAt = 0.0;       // media time where a pause began

    std::mutex eventLock;
    std::condition_variable eventWake;
    std::deque<long> events;
    std::function<void()> notify;

    ~Impl()
    {
        // The worker reads the streams, the format context and the device, so it has to be gone
        // before any of them is released.
        EndWorker();
        for (Stream& s : streams) {
            sws_freeContext(s.scaler);
            swr_free(&s.resampler);
            avcodec_free_context(&s.decoder);
        }
        if (format != nullptr) avformat_close_input(&format);
        if (device != 0) SDL_CloseAudioDevice(device);
        if (audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Must be called without holding lock, which the worker needs in WaitUntil to see stopping.
    // The flag is cleared after the join so that a later worker does not end at once. With no
    // worker running this does nothing lasting.
    void EndWorker()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
        stopping = false;
    }

    // Copies notify under eventLock but calls it after the release, so the callback may itself
    // call GetEvent or SetNotify. It runs on the streaming thread and so must not call Stop, which
    // would have that thread join itself.
    void PostEvent(long code)
    {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> hold(eventLock);
            events.push_back(code);
            call = notify;
        }
        eventWake.notify_all();
        if (call) call();
    }

    // Waits until the clock reaches media time t, through pauses; false when
    // the worker is to end.
    bool WaitUntil(double t)
    {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            if (stopping) return false;
            if (paused) {
                // No time limit here: Run or EndWorker ends the wait. The loop then tests
                // everything again, because Run has moved base in the meantime.
                wake.wait(hold);
                continue;
            }
            const double due = base + t, now = Now();
            if (now >= due) return true;
            // A replaced clock is read again every millisecond.
            const double wait = sClock.load() != nullptr ? 0.001 : due - now;
            // A notify ends this wait early. Pause sends none, so a worker waiting here notices it
            // when the wait runs out, and then holds before the frame is delivered.
            wake.wait_for(hold, std::chrono::duration<double>(wait));
        }
    }

    // Media time counted from the stream's own start. With a time base of 1/30 and a start of 30,
    // pts 75 gives (75 - 30) / 30 = 1.5 seconds. A frame without a time stamp counts as time 0 and
    // is therefore due at once.
    static double Seconds(const AVStream* stream, int64_t pts)
    {
        if (pts == AV_NOPTS_VALUE) return 0.0;
        const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        return static_cast<double>(pts - start) * av_q2d(stream->time_base);
    }

    // False only when the worker is to end; a frame that cannot be converted is dropped and still
    // gives true, so playback goes on. The sink gets a buffer that the next frame overwrites, so
    // it must copy what it wants to keep.
    bool DeliverVideo(Stream& s, AVFrame* frame)
    {
        if (!WaitUntil(Seconds(s.stream, frame->best_effort_timestamp))) return false;
        const int w = s.decoder->width, h = s.decoder->height;
        if (frame->width != w || frame->height != h) return true; // a size change mid-stream is skipped
        uint8_t* planes[4] = {s.frame.data(), nullptr, nullptr, nullptr};
        int pitches[4] = {static_cast<int>(Rgb24Pitch(w)), 0, 0, 0};
        if (sws_scale(s.scaler, frame->data, frame->linesize, 0, h, planes, pitches) != h) return true;
        s.sink->RenderSample(s.frame.data(), s.frame.size());
        return true;
    }

    // Queues sound ahead of its time so that the device does not run dry between packets. A frame
    // stamped 2.0 is queued from 1.5 on; one stamped 0.2 would give -0.3, which is raised to 0.
    bool DeliverAudio(Stream& s, AVFrame* frame)
    {
        if (!WaitUntil(std::max(0.0, Seconds(s.stream, frame->best_effort_timestamp) - kAudioLead))) return false;
        // An upper bound that includes samples the resampler still holds back; swr_convert reports
        // the number really made, and only those are queued, at 4 bytes each (two channels of 16
        // bits).
        const int room = swr_get_out_samples(s.resampler, frame->nb_samples);
        if (room <= 0) return true;
        std::vector<int16_t> out(static_cast<size_t>(room) * 2);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        const int made = swr_convert(s.resampler, planes, room, const_cast<const uint8_t**>(frame->extended_data),
                                     frame->nb_samples);
        if (made > 0) SDL_QueueAudio(device, out.data(), static_cast<Uint32>(made) * 4);
        return true;
    }

    // Hands every frame the decoder has ready to the stream's sink.
    bool Drain(Stream& s, AVFrame* frame)
    {
        for (;;) {
            const int r = avcodec_receive_frame(s.decoder, frame);
            // EAGAIN means the decoder wants another packet, EOF that it has been flushed empty;
            // neither is a failure.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return true; // a damaged frame is skipped
            const bool go = s.sink != nullptr ? DeliverVideo(s, frame) : DeliverAudio(s, frame);
            av_frame_unref(frame);
            if (!go) return false;
        }
    }

    // Body of the streaming thread. Packets are read in file order and each is decoded and
    // delivered before the next is read, so the waits in the Deliver methods pace the reading too.
    // A failed read counts as the end of the file; being told to stop does not, and posts no
    // event.
    void StreamLoop()
    {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool go = packet != nullptr && frame != nullptr;
        bool ended = false;
        while (go) {
            const int r = av_read_frame(format, packet);
            if (r < 0) {
                ended = true;
                break;
            }
            if (packet->stream_index >= 0 && static_cast<size_t>(packet->stream_index) < streams.size()) {
                Stream& s = streams[static_cast<size_t>(packet->stream_index)];
                if (s.sink != nullptr || s.audio) {
                    if (avcodec_send_packet(s.decoder, packet) >= 0) go = Drain(s, frame);
                }
            }
            av_packet_unref(packet);
        }
        if (ended) {
            for (Stream& s : streams) {
                if (s.sink == nullptr && !s.audio) continue;
                // A null packet makes the decoder give out the frames it was still holding back.
                // After that it takes no packets until Rewind flushes it.
                avcodec_send_packet(s.decoder, nullptr);
                if (!Drain(s, frame)) {
                    // Stopped while the last frames were waiting for their time, so the movie did
                    // not complete.
                    ended = false;
                    break;
                }
            }
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (ended) {
            {
                std::lock_guard<std::mutex> hold(lock);
                finished = true;
            }
            // Posted with lock released, so that the notify callback can call GetState, Run or
            // Pause without a deadlock.
            PostEvent(kEventComplete);
        }
    }

    // Only for when the worker has been joined, as it moves the file position and resets the
    // decoders. Flushing drops frames from the old position, and clearing the queue drops sound
    // decoded ahead but not yet played.
    void Rewind()
    {
        av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD);
        for (Stream& s : streams)
            if (s.decoder != nullptr) avcodec_flush_buffers(s.decoder);
        if (device != 0) SDL_ClearQueuedAudio(device);
        heldAt = 0.0;
        finished = false;
    }
};

Graph::Graph() : mImpl(std::make_unique<Impl>())
{
    // The decoders speak of what they skip in damaged files; errors only.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Graph::~Graph() = default;

bool Graph::AddSource(const std::string& path, std::string& error)
{
    if (mImpl->format != nullptr) {
        error = "the graph has a source";
        return false;
    }
    AVFormatContext* format = nullptr;
    int r = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    if (r < 0) {
        error = "cannot open " + path + ": " + AvError(r);
        return false;
    }
    r = avformat_find_stream_info(format, nullptr);
    if (r < 0) {
        error = "cannot read the streams of " + path + ": " + AvError(r);
        avformat_close_input(&format);
        return false;
    }
    // Handed over only once the streams are known, so after a failure the graph still has no
    // source and AddSource may be tried again.
    mImpl->format = format;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        Stream s;
        s.stream = format->streams[i];
        switch (s.stream->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO: s.type = MajorType::Video; break;
        case AVMEDIA_TYPE_AUDIO: s.type = MajorType::Audio; break;
        default: s.type = MajorType::Other; break;
        }
        mImpl->streams.push_back(std::move(s));
    }
    return true;
}

bool Graph::HasSource() const { return mImpl->format != nullptr; }

unsigned Graph::GetStreamCount() const { return static_cast<unsigned>(mImpl->streams.size()); }

MajorType Graph::GetStreamType(unsigned stream) const
{
    return stream < mImpl->streams.size() ? mImpl->streams[stream].type : MajorType::Other;
}

namespace {
// Null when no decoder exists for the codec or it does not open; otherwise the caller owns the
// context.
AVCodecContext* OpenDecoder(const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return nullptr;
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    if (decoder == nullptr) return nullptr;
    if (avcodec_parameters_to_context(decoder, stream->codecpar) < 0 || avcodec_open2(decoder, codec, nullptr) < 0) {
        avcodec_free_context(&decoder);
        return nullptr;
    }
    return decoder;
}
} // namespace

// Builds everything in local variables and stores it in the stream at the end, so a refusal at any
// step leaves the stream free for another try. The sink is not owned and must outlive the
// streaming thread.
bool Graph::Connect(unsigned stream, VideoSink* sink)
{
    std::lock_guard<std::mutex> hold(mImpl->lock);
    if (sink == nullptr || stream >= mImpl->streams.size() || mImpl->state != GraphState::Stopped) return false;
    Stream& s = mImpl->streams[stream];
    if (s.type != MajorType::Video || s.sink != nullptr) return false;
    const AVCodecParameters* p = s.stream->codecpar;
    if (p->width <= 0 || p->height <= 0 || p->width > kMaxFrameSide || p->height > kMaxFrameSide) return false;
    MediaType type;
    type.major = MajorType::Video, type.subtype = SubType::RGB24, type.format = FormatType::VideoInfo;
    type.width = p->width, type.height = -p->height;
    if (!sink->CheckMediaType(type)) return false;
    AVCodecContext* decoder = OpenDecoder(s.stream);
    if (decoder == nullptr) return false;
    // The scaler and the frame buffer are sized from the stream's parameters, while DeliverVideo
    // checks frames against the decoder's size; the two must agree or the conversion could run
    // past the buffer.
    if (decoder->width != p->width || decoder->height != p->height || decoder->pix_fmt == AV_PIX_FMT_NONE) {
        avcodec_free_context(&decoder);
        return false;
    }
    SwsContext* scaler = sws_getContext(p->width, p->height, decoder->pix_fmt, p->width, p->height,
                                        AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    // SetMediaType comes last of the steps that can refuse, so the sink is told of a type only
    // when decoder and scaler are ready.
    if (scaler == nullptr || !sink->SetMediaType(type)) {
        sws_freeContext(scaler);
        avcodec_free_context(&decoder);
        return false;
    }
    s.decoder = decoder, s.scaler = scaler, s.sink = sink;
    // For 320 x 240 the pitch is 960 and the buffer 230400 bytes.
    s.frame.assign(Rgb24Pitch(p->width) * static_cast<size_t>(p->height), 0);
    return true;
}

bool Graph::Render(unsigned stream)
{
    std::lock_guard<std::mutex> hold(mImpl->lock);
    if (stream >= mImpl->streams.size() || mImpl->state != GraphState::Stopped) return false;
    Stream& s = mImpl->streams[stream];
    if (s.type != MajorType::Audio || s.audio) return false;
    // The first audio stream opens the device and later ones reuse it. It stays open if the rest
    // of this call fails, and ~Impl closes it.
    if (mImpl->device == 0) {
        if (!mImpl->audioStarted) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
            mImpl->audioStarted = true;
        }
        SDL_AudioSpec want{}, got{};
        want.freq = kOutputRate, want.format = AUDIO_S16SYS, want.channels = 2, want.samples = 1024;
        // No callback is set, which is what allows SDL_QueueAudio. The 0 for allowed changes makes
        // SDL convert to the hardware's format itself, so the queue takes exactly what was asked
        // for. The device opens paused, and Run starts it.
        mImpl->device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
        if (mImpl->device == 0) return false;
    }
    AVCodecContext* decoder = OpenDecoder(s.stream);
    if (decoder == nullptr) return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* resampler = nullptr;
    if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kOutputRate, &decoder->ch_layout,
                            decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
        swr_free(&resampler);
        avcodec_free_context(&decoder);
        return false;
    }
    s.decoder = decoder, s.resampler = resampler, s.audio = true;
    return true;
}

bool Graph::Run()
{
    Impl& m = *mImpl;
    if (m.format == nullptr) return false;
    std::unique_lock<std::mutex> hold(m.lock);
    if (m.state == GraphState::Running) return true;
    // Shifts the clock's origin by the time spent paused. Paused at media time 3.5 and resumed at
    // clock 110, base becomes 106.5, so a frame stamped 4.0 is due at 110.5. From Stopped heldAt
    // is 0 and playback begins now.
    m.base = Now() - m.heldAt;
    m.paused = false;
    const bool start = m.state == GraphState::Stopped;
    m.state = GraphState::Running;
    if (m.device != 0) SDL_PauseAudioDevice(m.device, 0);
    hold.unlock();
    m.wake.notify_all();
    // Only from Stopped, where Stop has joined any earlier worker: assigning to a thread that is
    // still joinable would end the program. After the end of the file the state stays Running, so
    // playing again takes a Stop first.
    if (start) m.worker = std::thread([&m] { m.StreamLoop(); });
    return true;
}

bool Graph::Pause()
{
    Impl& m = *mImpl;
    if (m.format == nullptr) return false;
    std::unique_lock<std::mutex> hold(m.lock);
    if (m.state == GraphState::Paused) return true;
    // Pausing a stopped graph starts the worker too. It reads and decodes up to the first frame to
    // be delivered, then holds there until Run.
    const bool start = m.state == GraphState::Stopped;
    if (!start) m.heldAt = Now() - m.base;
    m.paused = true;
    m.state = GraphState::Paused;
    if (m.device != 0) SDL_PauseAudioDevice(m.device, 1);
    hold.unlock();
    if (start) m.worker = std::thread([&m] { m.StreamLoop(); });
    return true;
}

bool Graph::Stop()
{
    Impl& m = *mImpl;
    if (m.format == nullptr) return false;
    // Before taking lock, since the worker may need it to finish and the join would otherwise
    // never return.
    m.EndWorker();
    std::lock_guard<std::mutex> hold(m.lock);
    if (m.device != 0) SDL_PauseAudioDevice(m.device, 1);
    m.Rewind();
    m.paused = false;
    m.state = GraphState::Stopped;
    return true;
}

// The time-out is not used: Run, Pause and Stop set the state before they return, so there is no
// change to wait for.
bool Graph::GetState(int, GraphState& state) const
{
    std::lock_guard<std::mutex> hold(mImpl->lock);
    state = mImpl->state;
    return true;
}

// A time-out of zero or less only looks at the queue. When no event comes, code is left as it was.
bool Graph::GetEvent(long& code, int timeoutMs)
{
    std::unique_lock<std::mutex> hold(mImpl->eventLock);
    if (!mImpl->eventWake.wait_for(hold, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                   [this] { return !mImpl->events.empty(); }))
        return false;
    code = mImpl->events.front();
    mImpl->events.pop_front();
    return true;
}

// Applies to events posted from now on. A callback PostEvent has already copied can still run
// after this returns, so what it uses must stay valid until the worker has ended.
void Graph::SetNotify(std::function<void()> notify)
{
    std::lock_guard<std::mutex> hold(mImpl->eventLock);
    mImpl->notify = std::move(notify);
}

} // namespace platform::movie
