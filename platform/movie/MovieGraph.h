#pragma once
// The movie layer: a small playback graph over one file. A source opens the
// file and lists its streams; a video stream is connected to a sink that
// agrees to take 24-bit RGB frames; an audio stream is rendered to the
// machine's sound output. Run, Pause and Stop drive a streaming thread that
// decodes, paces the frames by their time stamps and hands each one to the
// sink; the end of the file is reported as an event (and through the notify
// call, from the streaming thread).
//
// Frames reach the sink top row first: the media type's height is negative
// (the stored-top-down convention of device-independent bitmaps), its row
// pitch is width x 3 rounded up to 4 bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::movie {

enum class MajorType { Video, Audio, Other };
enum class SubType { RGB24, Other };
enum class FormatType { VideoInfo, WaveFormat, None };

struct MediaType {
    MajorType major = MajorType::Other;
    SubType subtype = SubType::Other;
    FormatType format = FormatType::None;
    int32_t width = 0;  // pixels
    int32_t height = 0; // pixels; negative when the rows are stored top first
};

// Bytes of one stored row of a 24-bit frame of that width.
inline size_t Rgb24Pitch(int32_t width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t(3); }

// What a video stream's frames are handed to. The calls come from the
// streaming thread (SetMediaType also from Connect's caller).
class VideoSink {
public:
    virtual ~VideoSink() = default;
    // Whether the sink takes frames of that type at all.
    virtual bool CheckMediaType(const MediaType& type) = 0;
    // The type the frames will have; false refuses the connection.
    virtual bool SetMediaType(const MediaType& type) = 0;
    // One frame: |height| rows of Rgb24Pitch(width) bytes.
    virtual void RenderSample(const uint8_t* bytes, size_t size) = 0;
};

enum class GraphState { Stopped, Paused, Running };

// The time frames are paced by, in seconds: a steady clock unless a test puts
// a clock of its own in place (SetClock), which the streaming threads then
// read every millisecond while they wait.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
};
// Null puts the steady clock back. Set it while no graph runs.
void SetClock(const Clock* clock);

// Event codes.
inline constexpr long kEventComplete = 1;

class Graph {
public:
    Graph();
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // Opens the file as the graph's source. False (with a reason) when it is
    // no movie the decoders read; a graph has one source.
    bool AddSource(const std::string& path, std::string& error);
    bool HasSource() const;

    // The source's streams, in file order.
    unsigned GetStreamCount() const;
    MajorType GetStreamType(unsigned stream) const;
    // Connects a video stream to the sink: false when the stream is no video
    // stream, is taken, or the sink refuses 24-bit RGB of its size.
    bool Connect(unsigned stream, VideoSink* sink);
    // Renders an audio stream to the sound output: false when the stream is
    // no audio stream, is taken, or no sound output opens.
    bool Render(unsigned stream);

    // Starts or resumes the streaming thread from the current position.
    bool Run();
    // Holds the stream where it is (the thread waits).
    bool Pause();
    // Ends the streaming thread and goes back to the beginning.
    bool Stop();
    // The state once no change is under way; false when a change did not
    // settle within the time-out.
    bool GetState(int timeoutMs, GraphState& state) const;

    // The next event, waiting at most timeoutMs; false when none came.
    bool GetEvent(long& code, int timeoutMs);
    // Called from the streaming thread after each event is queued.
    void SetNotify(std::function<void()> notify);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace platform::movie
