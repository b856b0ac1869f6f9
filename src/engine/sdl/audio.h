// Sound on the desktop through SDL_mixer: whole files in memory, played on mixer channels, and
// one practice loop mixed in the mixer's own callback.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "engine/platform.h"
#include "engine/sdl/log_console.h"

struct Mix_Chunk;

namespace riff::engine::sdl {

// The engine's Audio on SDL_mixer: the mixer works at 44100 Hz, stereo, 16-bit whatever the
// device (SDL converts); SDL_mixer converts a loaded file of any channel count to it. Channels are numbered
// from 0; the mixer gets more channels when a higher one is asked for (up to kMaxChannels). Starts SDL's
// audio for its lifetime.
//
// While nothing plays (no channel, no loop) the device is paused and its thread sleeps: it
// wakes neither for buffers of silence nor at all, until a call here starts a sound, which is
// heard within one buffer. The mixer's thread sleeps holding SDL's audio lock, so SDL_mixer is
// called only through this class (withMixer for a call of one's own).
class SdlAudio final : public Audio {
 public:
  static constexpr int kMaxChannels = 64;
  // The device's buffer: 512 frames, 11.6 ms at 44.1 kHz. A sound started between two buffers
  // is heard at most one buffer (and what the device itself holds) later, less than one 60 Hz
  // frame, so playback's light and sound stay together.
  static constexpr int kBufferFrames = 512;

  // Opens the audio device with `channels` mixing channels. When it cannot, ok() is false,
  // error() says why, and every call does nothing (load returns 0).
  explicit SdlAudio(int channels = 16, Console& console = sdlLog());
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool ok() const { return open_; }
  const std::string& error() const { return error_; }

  // Loads a WAV file whole; sounds are numbered from 1. 0 when the file cannot be read (the
  // reason goes to the console).
  Sound load(const std::filesystem::path& file) override;
  // Plays a sound on a channel, stopping what played there, repeated `loops` more times (-1
  // for ever). A channel below 0 takes any free one. Nothing for an unknown sound or a channel
  // of kMaxChannels or more.
  void play(Sound sound, int channel, int loops) override;
  // Sets a channel's volume, 0 to 1 (clamped); a channel below 0 sets every channel.
  void setVolume(int channel, float volume) override;
  // Stops every channel and the loop.
  void stopAll() override;
  // Stops the sound wherever it plays (the loop too) and frees it; nothing for an unknown sound.
  void release(Sound sound) override;

  // Makes a sound of the samples (see Audio), in the mixer's stereo frames (a mono sample goes
  // to both sides); 0 for none, a bad channel count, or when the device is not open.
  Sound loadSamples(const std::vector<std::int16_t>& samples, int channels = 1) override;
  // The loop is mixed before the channels in every buffer the mixer fills, so its turn is
  // exact to the sample.
  void playLoop(Sound sound, std::int64_t loopFrom) override;
  // The frames handed to the device before the buffer mixed last, and those of that buffer
  // as its time passes: exact to the frame at each buffer, what is heard lagging by the
  // device's own latency.
  std::optional<std::int64_t> loopPosition() const override;
  void stopLoop() override;

  // True while the device is paused and its thread sleeps: nothing has played for a buffer.
  bool idle() const;
  // SDL's number for the device the mixer opened (for SDL_GetAudioDeviceStatus); 0 when the
  // device is not open or its number could not be found.
  unsigned device() const { return device_; }
  // Runs `call` with the mixer's thread awake and SDL_mixer's calls safe to make, for a call
  // of one's own (Mix_SetPostMix, Mix_Playing in a test); nothing when the device is not open.
  template <class Call>
  void withMixer(Call&& call) {
    if (!open_) return;
    Awake awake(*this);
    call();
  }

 private:
  // Wakes the mixer's thread for its lifetime and keeps it from sleeping again meanwhile.
  class Awake {
   public:
    explicit Awake(SdlAudio& audio);
    ~Awake();
    Awake(const Awake&) = delete;
    Awake& operator=(const Awake&) = delete;

   private:
    SdlAudio& audio_;
  };

  // The loop as the mixer's thread plays it, in stereo frames; guarded by mutex_.
  struct Loop {
    Sound sound = 0;
    const std::int16_t* samples = nullptr;  // the chunk's, which lives while the sound does
    std::int64_t length = 0;
    std::int64_t loopFrom = 0;  // length or more: once
    std::int64_t at = 0;        // the next frame to mix
    std::int64_t handed = 0;    // frames handed to the device before the last buffer
    std::int64_t lastBuffer = 0;
    std::uint64_t lastTicks = 0;  // when the last buffer was mixed (SDL's performance counter)
  };

  static void mixLoop(void* self, std::uint8_t* stream, int bytes);
  void mix(std::int16_t* out, int frames);
  void report(const std::string& message);
  bool ensureChannel(int channel);

  Console& console_;
  bool open_ = false;
  std::string error_;
  int channels_ = 0;
  unsigned device_ = 0;
  Sound next_ = 1;
  std::map<Sound, Mix_Chunk*> sounds_;

  // Shared with the mixer's thread.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Loop> loop_;
  int awake_ = 0;          // Awake guards alive: the mixer's thread must not sleep
  bool sleeping_ = false;  // the mixer's thread sleeps in mixLoop
  bool closing_ = false;
};

}  // namespace riff::engine::sdl
