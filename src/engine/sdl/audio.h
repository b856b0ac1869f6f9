// Sound on the desktop through SDL_mixer: whole files in memory, played on mixer channels.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "base/console.h"
#include "engine/platform.h"
#include "engine/sdl/log_console.h"

struct Mix_Chunk;

namespace riff::engine::sdl {

// The engine's Audio on SDL_mixer: 44100 Hz, mono, 16-bit. Channels are numbered from 0; the
// mixer gets more channels when a higher one is asked for (up to kMaxChannels). Starts SDL's
// audio for its lifetime.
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
  // Stops every channel.
  void stopAll() override;
  // Stops the sound wherever it plays and frees it; nothing for an unknown sound.
  void release(Sound sound) override;

 private:
  void report(const std::string& message);
  bool ensureChannel(int channel);

  Console& console_;
  bool open_ = false;
  std::string error_;
  int channels_ = 0;
  Sound next_ = 1;
  std::map<Sound, Mix_Chunk*> sounds_;
};

}  // namespace riff::engine::sdl
