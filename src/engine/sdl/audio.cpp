#include "engine/sdl/audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace riff::engine::sdl {

namespace {

// One frame of the mixer's format: a 16-bit sample for each side.
constexpr std::size_t kFrameBytes = Audio::kOutputChannels * sizeof(std::int16_t);

// SDL numbers the devices it opens from 2 (1 is the old single-device call's) and gives a new
// one the lowest free number; SDL_mixer keeps the number to itself. The devices open now.
std::set<SDL_AudioDeviceID> openDevices() {
  constexpr SDL_AudioDeviceID kHighest = 32;  // SDL 2 opens at most 16 at a time
  std::set<SDL_AudioDeviceID> open;
  for (SDL_AudioDeviceID id = 2; id <= kHighest; ++id)
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) open.insert(id);
  SDL_ClearError();  // each number not open left "invalid device" behind
  return open;
}

}  // namespace

SdlAudio::Awake::Awake(SdlAudio& audio) : audio_(audio) {
  std::unique_lock lock(audio_.mutex_);
  ++audio_.awake_;
  audio_.changed_.notify_all();
  audio_.changed_.wait(lock, [this] { return !audio_.sleeping_; });
}

SdlAudio::Awake::~Awake() {
  const std::lock_guard lock(audio_.mutex_);
  --audio_.awake_;
}

SdlAudio::SdlAudio(int channels, Console& console) : console_(console) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = std::string("SDL audio could not start: ") + SDL_GetError();
    report(error_);
    return;
  }
  const std::set<SDL_AudioDeviceID> before = openDevices();
  // The mixer's format is fixed (no change allowed): SDL converts for a device that differs,
  // so the loop's frames go to the mixer as they are and count at 44.1 kHz.
  if (Mix_OpenAudioDevice(kSampleRate, AUDIO_S16SYS, kOutputChannels, kBufferFrames, nullptr, 0) != 0) {
    error_ = std::string("cannot open the audio device: ") + Mix_GetError();
    report(error_);
    // SDL's audio stays started: stopping it waits for the driver's device watcher (ALSA's
    // wakes every 100 ms), which would hold up the first frame for nothing.
    return;
  }
  open_ = true;
  for (const SDL_AudioDeviceID id : openDevices())
    if (before.count(id) == 0) device_ = id;
  Awake awake(*this);
  Mix_HookMusic(mixLoop, this);
  channels_ = Mix_AllocateChannels(std::clamp(channels, 1, kMaxChannels));
}

SdlAudio::~SdlAudio() {
  if (!open_) return;
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
    loop_.reset();
  }
  changed_.notify_all();
  Mix_HookMusic(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (auto& [sound, chunk] : sounds_) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::report(const std::string& message) { console_.line(message); }

// The mixer's thread, at the start of every buffer it fills (the stream holds silence): the
// loop goes first and the channels are mixed over it. When nothing plays and no call is under
// way, the device is paused and the thread sleeps here until a call wakes it.
void SdlAudio::mixLoop(void* self, std::uint8_t* stream, int bytes) {
  auto& audio = *static_cast<SdlAudio*>(self);
  const bool channelsPlay = Mix_Playing(-1) > 0;
  std::unique_lock lock(audio.mutex_);
  if (!channelsPlay && !audio.loop_ && audio.awake_ == 0 && !audio.closing_) {
    // On the mixer's own thread SDL takes no lock to pause, so this cannot wait on a caller.
    if (audio.device_ != 0) SDL_PauseAudioDevice(audio.device_, 1);
    audio.sleeping_ = true;
    audio.changed_.notify_all();
    audio.changed_.wait(lock, [&] { return audio.awake_ > 0 || audio.closing_; });
    // Playing again before the caller that woke it goes on.
    if (audio.device_ != 0) SDL_PauseAudioDevice(audio.device_, 0);
    audio.sleeping_ = false;
    audio.changed_.notify_all();
  }
  if (audio.loop_) audio.mix(reinterpret_cast<std::int16_t*>(stream), bytes / static_cast<int>(kFrameBytes));
}

// Called with mutex_ held, on the mixer's thread.
void SdlAudio::mix(std::int16_t* out, int frames) {
  Loop& loop = *loop_;
  loop.handed += loop.lastBuffer;
  loop.lastBuffer = 0;
  loop.lastTicks = SDL_GetPerformanceCounter();
  const bool once = loop.loopFrom < 0 || loop.loopFrom >= loop.length;
  std::int64_t written = 0;
  while (written < frames) {
    if (loop.at >= loop.length) {
      if (once) break;
      loop.at = loop.loopFrom;
    }
    const std::int64_t n = std::min<std::int64_t>(frames - written, loop.length - loop.at);
    std::memcpy(out + written * kOutputChannels, loop.samples + loop.at * kOutputChannels,
                static_cast<std::size_t>(n) * kFrameBytes);
    written += n;
    loop.at += n;
  }
  if (written == 0) {
    loop_.reset();  // a sound played once has been heard to its end
    return;
  }
  loop.lastBuffer = written;
}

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

Audio::Sound SdlAudio::loadSamples(const std::vector<std::int16_t>& samples, int channels) {
  if (!open_ || samples.empty()) return 0;
  if (channels != 1 && channels != kOutputChannels) {
    report("cannot make a sound of " + std::to_string(channels) + " channels: only mono and stereo");
    return 0;
  }
  if (samples.size() % static_cast<std::size_t>(channels) != 0) {
    report("cannot make a stereo sound of " + std::to_string(samples.size()) +
           " samples: an odd count leaves half a frame");
    return 0;
  }
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  // The limit keeps frames * kFrameBytes from overflowing as well as within the chunk's size.
  if (frames > SDL_MAX_UINT32 / kFrameBytes) {
    report("cannot make a sound of " + std::to_string(frames) + " frames: too long");
    return 0;
  }
  const std::size_t bytes = frames * kFrameBytes;
  auto* copy = static_cast<std::int16_t*>(SDL_malloc(bytes));
  if (copy == nullptr) {
    report("cannot make a sound of " + std::to_string(frames) + " frames: out of memory");
    return 0;
  }
  if (channels == kOutputChannels) {
    std::memcpy(copy, samples.data(), bytes);  // the mixer's own format already
  } else {
    for (std::size_t i = 0; i < frames; ++i) copy[2 * i] = copy[2 * i + 1] = samples[i];
  }
  Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(copy), static_cast<Uint32>(bytes));
  if (chunk == nullptr) {
    SDL_free(copy);
    report(std::string("cannot make a sound: ") + Mix_GetError());
    return 0;
  }
  chunk->allocated = 1;  // Mix_FreeChunk frees the samples too
  const Sound sound = next_++;
  sounds_.emplace(sound, chunk);
  return sound;
}

bool SdlAudio::ensureChannel(int channel) {
  if (channel >= kMaxChannels) return false;
  if (channel >= channels_) {
    Awake awake(*this);
    channels_ = Mix_AllocateChannels(channel + 1);
  }
  return channel < channels_;
}

void SdlAudio::play(Sound sound, int channel, int loops) {
  if (!open_) return;
  const auto it = sounds_.find(sound);
  if (it == sounds_.end()) return;
  if (channel >= 0 && !ensureChannel(channel)) return;
  Awake awake(*this);
  if (channel < 0) {
    channel = -1;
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
    Awake awake(*this);
    Mix_Volume(-1, level);
  } else if (ensureChannel(channel)) {
    Awake awake(*this);
    Mix_Volume(channel, level);
  }
}

void SdlAudio::stopAll() {
  if (!open_) return;
  stopLoop();
  Awake awake(*this);
  Mix_HaltChannel(-1);
}

void SdlAudio::release(Sound sound) {
  const auto it = sounds_.find(sound);
  if (it == sounds_.end()) return;
  {
    const std::lock_guard lock(mutex_);
    if (loop_ && loop_->sound == sound) loop_.reset();
  }
  Awake awake(*this);
  for (int c = 0; c < channels_; ++c) {
    if (Mix_Playing(c) != 0 && Mix_GetChunk(c) == it->second) Mix_HaltChannel(c);
  }
  Mix_FreeChunk(it->second);
  sounds_.erase(it);
}

void SdlAudio::playLoop(Sound sound, std::int64_t loopFrom) {
  if (!open_) return;
  const auto it = sounds_.find(sound);
  // Every chunk is in the mixer's format, loaded files included (SDL_mixer converts them).
  if (it == sounds_.end() || it->second->alen < kFrameBytes) return;
  Loop loop;
  loop.sound = sound;
  loop.samples = reinterpret_cast<const std::int16_t*>(it->second->abuf);
  loop.length = static_cast<std::int64_t>(it->second->alen / kFrameBytes);
  loop.loopFrom = loopFrom;
  Awake awake(*this);
  const std::lock_guard lock(mutex_);
  loop_ = loop;
}

std::optional<std::int64_t> SdlAudio::loopPosition() const {
  const std::lock_guard lock(mutex_);
  if (!loop_) return std::nullopt;
  const Loop& loop = *loop_;
  const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - loop.lastTicks) /
                         static_cast<double>(SDL_GetPerformanceFrequency());
  const auto heard = static_cast<std::int64_t>(elapsed * kSampleRate);
  return loop.handed + std::clamp<std::int64_t>(heard, 0, loop.lastBuffer);
}

void SdlAudio::stopLoop() {
  const std::lock_guard lock(mutex_);
  loop_.reset();
}

bool SdlAudio::idle() const {
  const std::lock_guard lock(mutex_);
  return sleeping_;
}

}  // namespace riff::engine::sdl
