#include "engine/sdl/audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace riff::engine::sdl {

SdlAudio::SdlAudio(int channels, Console& console) : console_(console) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = std::string("SDL audio could not start: ") + SDL_GetError();
    report(error_);
    return;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 1, kBufferFrames) != 0) {
    error_ = std::string("cannot open the audio device: ") + Mix_GetError();
    report(error_);
    // SDL's audio stays started: stopping it waits for the driver's device watcher (ALSA's
    // wakes every 100 ms), which would hold up the first frame for nothing.
    return;
  }
  open_ = true;
  channels_ = Mix_AllocateChannels(std::clamp(channels, 1, kMaxChannels));
}

SdlAudio::~SdlAudio() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (auto& [sound, chunk] : sounds_) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::report(const std::string& message) { console_.line(message); }

Audio::Sound SdlAudio::load(const std::filesystem::path& file) {
  if (!open_) return 0;
  Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
  if (chunk == nullptr) {
    report("cannot load sound " + file.string() + ": " + Mix_GetError());
    return 0;
  }
  const Sound sound = next_++;
  sounds_.emplace(sound, chunk);
  return sound;
}

bool SdlAudio::ensureChannel(int channel) {
  if (channel >= kMaxChannels) return false;
  if (channel >= channels_) channels_ = Mix_AllocateChannels(channel + 1);
  return channel < channels_;
}

void SdlAudio::play(Sound sound, int channel, int loops) {
  if (!open_) return;
  const auto it = sounds_.find(sound);
  if (it == sounds_.end()) return;
  if (channel < 0) {
    channel = -1;
  } else if (!ensureChannel(channel)) {
    return;
  } else {
    Mix_HaltChannel(channel);
  }
  if (Mix_PlayChannel(channel, it->second, std::max(loops, -1)) < 0) {
    report("cannot play sound " + std::to_string(sound) + ": " + Mix_GetError());
  }
}

void SdlAudio::setVolume(int channel, float volume) {
  if (!open_) return;
  if (!(volume >= 0)) volume = 0;  // NaN too
  const int level = static_cast<int>(std::lround(std::min(volume, 1.0f) * MIX_MAX_VOLUME));
  if (channel < 0) {
    Mix_Volume(-1, level);
  } else if (ensureChannel(channel)) {
    Mix_Volume(channel, level);
  }
}

void SdlAudio::stopAll() {
  if (open_) Mix_HaltChannel(-1);
}

void SdlAudio::release(Sound sound) {
  const auto it = sounds_.find(sound);
  if (it == sounds_.end()) return;
  for (int c = 0; c < channels_; ++c) {
    if (Mix_Playing(c) != 0 && Mix_GetChunk(c) == it->second) Mix_HaltChannel(c);
  }
  Mix_FreeChunk(it->second);
  sounds_.erase(it);
}

}  // namespace riff::engine::sdl
