#include "instrument/amp.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

namespace riff {

namespace {

// Plugins run over blocks of this many frames, always whole blocks, as the options announce.
constexpr std::uint32_t kBlock = 256;
constexpr std::uint32_t kAtomCapacity = 8192;

// The guitar's chain, as a metal player dials it in: an overdrive pedal in front at full level
// and some drive, which tightens the low end into the amplifier without thinning it; a high-gain
// amplifier. The cabinet after it is the project's own (cabinet.h): the plugins' 4x12 model cut
// the top octave away and left the low E's fundamental 20 dB under the mids.
const std::vector<AmpStage> kDefaultStages = {
    {"http://guitarix.sourceforge.net/plugins/gxts9#ts9sim",
     {{"fslider0_", 0.0f} /* level, dB */,
      {"fslider1_", 700.0f} /* tone, Hz */,
      {"fslider2_", 0.5f} /* drive */}},
    {"http://guitarix.sourceforge.net/plugins/gxmetal_amp#metal_amp", {{"DRIVE", 12.0f}, {"HIGHGAIN", 1.0f}}},
};

// Denormal numbers flushed to zero while the plugins run: quicker, and the same on every run.
// Only this thread's SSE control register (MXCSR) changes, and it is put back at the end.
class FlushDenormals {
 public:
#if defined(__SSE__)
  // MXCSR's flush-to-zero bit: a result too small for a normal float becomes 0.
  static constexpr unsigned kFlushToZero = 0x8000;
  // MXCSR's denormals-are-zero bit: a denormal input is read as 0.
  static constexpr unsigned kDenormalsAreZero = 0x0040;

  FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero); }
  ~FlushDenormals() { _mm_setcsr(saved_); }

 private:
  unsigned saved_;
#endif
};

// The plugins print chatter on standard output and error as they start and end. Those calls
// are made with both pointed at /dev/null, one thread at a time, so that a program's own output
// (a riff as JSON, say) stays clean. Redirecting descriptors 1 and 2 silences whichever way a
// plugin prints (stdio, iostreams, write); they are the whole process's, so what another thread
// prints meanwhile is lost too.
class Hush {
 public:
  Hush() : guard_(lock()) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    out_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    err_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (out_ >= 0) ::dup2(null, STDOUT_FILENO);
    if (err_ >= 0) ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~Hush() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (out_ >= 0) {
      ::dup2(out_, STDOUT_FILENO);
      ::close(out_);
    }
    if (err_ >= 0) {
      ::dup2(err_, STDERR_FILENO);
      ::close(err_);
    }
  }
  Hush(const Hush&) = delete;
  Hush& operator=(const Hush&) = delete;

 private:
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  std::lock_guard<std::mutex> guard_;
  int out_ = -1, err_ = -1;
};

// The plugins' catalogue, loaded once for the process and shared by every chain: lilv's world
// is not safe to create, load or query from several threads at once (its nodes, its plugin data
// loaded on first use and its list of open plugin libraries are shared), so every use of it is
// made under worldLock(). It lives until the process ends.
std::mutex& worldLock() {
  static std::mutex m;
  return m;
}

// The world, loaded on first call; null when lilv could not start. Call with worldLock() held.
LilvWorld* sharedWorld() {
  static LilvWorld* const world = [] {
    LilvWorld* w = lilv_world_new();
    if (w) lilv_world_load_all(w);
    return w;
  }();
  return world;
}

}  // namespace

const std::vector<AmpStage>& defaultAmpStages() { return kDefaultStages; }

struct AmpChain::Host {
  struct AtomBuffer {
    alignas(8) std::array<std::uint8_t, kAtomCapacity> bytes{};
    LV2_Atom* atom() { return reinterpret_cast<LV2_Atom*>(bytes.data()); }
  };

  // One plugin instance with its buffers.
  struct Stage {
    LilvInstance* instance = nullptr;
    bool active = false;
    std::vector<float> in, out;
    std::vector<AtomBuffer> atomIn, atomOut;
    const LilvPlugin* plugin = nullptr;
    AmpStage setting;
    std::vector<float> controlValues;  // one per port, control ports only used
    std::uint32_t audioIn = UINT32_MAX, audioOut = UINT32_MAX;
    std::vector<std::uint32_t> atomIns, atomOuts;
  };

  double rate;
  LilvWorld* world = nullptr;  // the shared world (sharedWorld), not owned
  std::vector<Stage> stages;

  // Features handed to every instance.
  std::mutex mapLock;
  std::map<std::string, LV2_URID> ids;
  std::vector<std::string> names;
  LV2_URID_Map map{this, &Host::mapUri};
  LV2_URID_Unmap unmap{this, &Host::unmapUri};
  LV2_Log_Log log{this, &Host::logPrintf, &Host::logVPrintf};
  std::int32_t blockMin = 1, blockMax = kBlock, blockNominal = kBlock;
  float sampleRate = 0;
  std::vector<LV2_Options_Option> options;
  LV2_Worker_Schedule schedule{this, &Host::scheduleWork};
  std::deque<std::vector<char>> work, responses;  // for the instance running now
  LV2_Feature mapFeature{LV2_URID__map, &map};
  LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
  LV2_Feature logFeature{LV2_LOG__log, &log};
  LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
  LV2_Feature scheduleFeature{LV2_WORKER__schedule, &schedule};
  LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
  LV2_Feature powerOfTwoFeature{LV2_BUF_SIZE__powerOf2BlockLength, nullptr};
  LV2_Feature fixedFeature{LV2_BUF_SIZE__fixedBlockLength, nullptr};
  const LV2_Feature* features[9] = {&mapFeature,        &unmapFeature,    &logFeature,
                                    &optionsFeature,    &scheduleFeature, &boundedFeature,
                                    &powerOfTwoFeature, &fixedFeature,    nullptr};

  static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    Host& h = *static_cast<Host*>(handle);
    const std::lock_guard lock(h.mapLock);
    auto [it, added] = h.ids.try_emplace(uri, static_cast<LV2_URID>(h.names.size() + 1));
    if (added) h.names.emplace_back(uri);
    return it->second;
  }
  static const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID id) {
    Host& h = *static_cast<Host*>(handle);
    const std::lock_guard lock(h.mapLock);
    return id >= 1 && id <= h.names.size() ? h.names[id - 1].c_str() : nullptr;
  }
  // Plugins' log lines are chatter at build time: dropped.
  static int logPrintf(LV2_Log_Handle, LV2_URID, const char*, ...) { return 0; }
  static int logVPrintf(LV2_Log_Handle, LV2_URID, const char*, va_list) { return 0; }

  // Work is done in the same thread, after the call that asked for it: offline, nothing waits.
  static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, std::uint32_t size,
                                        const void* data) {
    Host& h = *static_cast<Host*>(handle);
    const char* bytes = static_cast<const char*>(data);
    h.work.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
  }
  static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data) {
    Host& h = *static_cast<Host*>(handle);
    const char* bytes = static_cast<const char*>(data);
    h.responses.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
  }

  LV2_URID urid(const char* uri) { return mapUri(this, uri); }

  ~Host() {
    for (Stage& stage : stages) stop(stage);
  }

  // Runs the worker's jobs and hands their responses back, as a threaded host would between
  // two blocks.
  void serviceWorker(LilvInstance* instance) {
    const auto* iface = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
    if (!iface) {
      work.clear();
      responses.clear();
      return;
    }
    LV2_Handle handle = lilv_instance_get_handle(instance);
    for (int round = 0; round < 8 && (!work.empty() || !responses.empty()); ++round) {
      while (!work.empty()) {
        std::vector<char> job = std::move(work.front());
        work.pop_front();
        if (iface->work)
          iface->work(handle, &Host::respond, this, static_cast<std::uint32_t>(job.size()), job.data());
      }
      while (!responses.empty()) {
        std::vector<char> answer = std::move(responses.front());
        responses.pop_front();
        if (iface->work_response)
          iface->work_response(handle, static_cast<std::uint32_t>(answer.size()), answer.data());
      }
      if (iface->end_run) iface->end_run(handle);
    }
  }

  // Deactivates (when active) and frees an instance; nothing for none.
  void release(LilvInstance* instance, bool active) {
    if (active) lilv_instance_deactivate(instance);
    if (instance) {
      const std::lock_guard catalogue(worldLock());
      const Hush hush;
      lilv_instance_free(instance);
    }
  }

  void stop(Stage& stage) {
    release(stage.instance, stage.active);
    stage.active = false;
    stage.instance = nullptr;
  }

  // Starts the stage's instance and connects its ports to the stage's buffers.
  void start(Stage& stage) {
    {
      const std::lock_guard catalogue(worldLock());
      const Hush hush;
      stage.instance = lilv_plugin_instantiate(stage.plugin, rate, features);
    }
    if (!stage.instance) throw AmpError("cannot start the plugin " + stage.setting.uri);
    stage.in.assign(kBlock, 0.0f);
    stage.out.assign(kBlock, 0.0f);
    stage.atomIn.resize(stage.atomIns.size());
    stage.atomOut.resize(stage.atomOuts.size());
    const std::uint32_t ports = lilv_plugin_get_num_ports(stage.plugin);
    for (std::uint32_t p = 0; p < ports; ++p)
      lilv_instance_connect_port(stage.instance, p, &stage.controlValues[p]);
    lilv_instance_connect_port(stage.instance, stage.audioIn, stage.in.data());
    lilv_instance_connect_port(stage.instance, stage.audioOut, stage.out.data());
    for (std::size_t i = 0; i < stage.atomIns.size(); ++i)
      lilv_instance_connect_port(stage.instance, stage.atomIns[i], stage.atomIn[i].bytes.data());
    for (std::size_t i = 0; i < stage.atomOuts.size(); ++i)
      lilv_instance_connect_port(stage.instance, stage.atomOuts[i], stage.atomOut[i].bytes.data());
    serviceWorker(stage.instance);
  }

  // Plays `buffer` through one stage, from a new instance: the plugins keep state across
  // activations, so a fresh start is the only way to the same output for the same input.
  // The new instance is made before the last one is freed: the amplifier's plugin frees what
  // its instances share along with the last of them, and loses about 160 KB each time, so an
  // instrument that restarted it alone grew by that much with every recording.
  void run(Stage& stage, std::vector<float>& buffer) {
    LilvInstance* const previous = std::exchange(stage.instance, nullptr);
    const bool wasActive = std::exchange(stage.active, false);
    try {
      start(stage);
    } catch (...) {
      release(previous, wasActive);
      throw;
    }
    release(previous, wasActive);
    lilv_instance_activate(stage.instance);
    stage.active = true;
    serviceWorker(stage.instance);

    const LV2_URID sequence = urid(LV2_ATOM__Sequence), chunk = urid(LV2_ATOM__Chunk);
    for (std::size_t at = 0; at < buffer.size(); at += kBlock) {
      for (AtomBuffer& a : stage.atomIn) {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(a.bytes.data());
        seq->atom.type = sequence;
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->body.unit = 0;
        seq->body.pad = 0;
      }
      for (AtomBuffer& a : stage.atomOut) {
        a.atom()->type = chunk;
        a.atom()->size = kAtomCapacity - sizeof(LV2_Atom);
      }
      std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(at), kBlock, stage.in.begin());
      lilv_instance_run(stage.instance, kBlock);
      serviceWorker(stage.instance);
      std::copy_n(stage.out.begin(), kBlock, buffer.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
};

std::string ampPluginsFingerprint(const std::vector<AmpStage>& stages) {
  const std::lock_guard catalogue(worldLock());
  LilvWorld* world = sharedWorld();
  std::string out;
  for (const AmpStage& stage : stages) {
    out += stage.uri;
    const LilvPlugin* plugin = nullptr;
    if (world) {
      LilvNode* uri = lilv_new_uri(world, stage.uri.c_str());
      plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
      lilv_node_free(uri);
    }
    char* file = plugin ? lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr)
                        : nullptr;
    if (file) {
      std::error_code ec;
      const auto size = std::filesystem::file_size(file, ec);
      const auto time = std::filesystem::last_write_time(file, ec).time_since_epoch().count();
      out += std::string(" ") + file + " " + std::to_string(size) + " " + std::to_string(time);
      lilv_free(file);
    } else {
      out += " not installed";
    }
    out += "\n";
  }
  return out;
}

AmpChain::AmpChain(std::vector<AmpStage> settings, double sampleRate,
                   std::optional<std::vector<CabinetStage>> cabinet)
    : host_(std::make_unique<Host>()) {
  if (cabinet) cabinet_.emplace(*cabinet, sampleRate);
  Host& h = *host_;
  h.rate = sampleRate;
  h.sampleRate = static_cast<float>(sampleRate);
  const LV2_URID intType = h.urid(LV2_ATOM__Int), floatType = h.urid(LV2_ATOM__Float);
  h.options = {
      {LV2_OPTIONS_INSTANCE, 0, h.urid(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t), intType,
       &h.blockMin},
      {LV2_OPTIONS_INSTANCE, 0, h.urid(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t), intType,
       &h.blockMax},
      {LV2_OPTIONS_INSTANCE, 0, h.urid(LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t), intType,
       &h.blockNominal},
      {LV2_OPTIONS_INSTANCE, 0, h.urid(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &h.sampleRate},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
  };
  h.optionsFeature.data = h.options.data();

  const std::lock_guard catalogue(worldLock());
  h.world = sharedWorld();
  if (!h.world) throw AmpError("cannot start the LV2 host");
  const LilvPlugins* plugins = lilv_world_get_all_plugins(h.world);
  LilvNode* audio = lilv_new_uri(h.world, LV2_CORE__AudioPort);
  LilvNode* control = lilv_new_uri(h.world, LV2_CORE__ControlPort);
  LilvNode* input = lilv_new_uri(h.world, LV2_CORE__InputPort);
  LilvNode* atomPort = lilv_new_uri(h.world, LV2_ATOM__AtomPort);
  struct Nodes {
    std::vector<LilvNode*> all;
    ~Nodes() {
      for (LilvNode* n : all) lilv_node_free(n);
    }
  } nodes{{audio, control, input, atomPort}};

  for (AmpStage& setting : settings) {
    Host::Stage stage;
    LilvNode* uri = lilv_new_uri(h.world, setting.uri.c_str());
    stage.plugin = lilv_plugins_get_by_uri(plugins, uri);
    lilv_node_free(uri);
    if (!stage.plugin)
      throw AmpError("the LV2 plugin " + setting.uri + " is not installed (install guitarix-lv2)");

    LilvNodes* required = lilv_plugin_get_required_features(stage.plugin);
    LILV_FOREACH(nodes, i, required) {
      const char* feature = lilv_node_as_uri(lilv_nodes_get(required, i));
      const bool offered =
          std::any_of(std::begin(h.features), std::end(h.features) - 1,
                      [&](const LV2_Feature* f) { return std::strcmp(f->URI, feature) == 0; });
      if (!offered) {
        lilv_nodes_free(required);
        throw AmpError("the LV2 plugin " + setting.uri + " needs " + feature + ", which this host lacks");
      }
    }
    lilv_nodes_free(required);

    const std::uint32_t ports = lilv_plugin_get_num_ports(stage.plugin);
    stage.controlValues.assign(ports, 0.0f);
    std::vector<float> mins(ports), maxs(ports), defaults(ports);
    lilv_plugin_get_port_ranges_float(stage.plugin, mins.data(), maxs.data(), defaults.data());
    for (std::uint32_t p = 0; p < ports; ++p) {
      const LilvPort* port = lilv_plugin_get_port_by_index(stage.plugin, p);
      const bool isInput = lilv_port_is_a(stage.plugin, port, input);
      if (lilv_port_is_a(stage.plugin, port, audio)) {
        std::uint32_t& slot = isInput ? stage.audioIn : stage.audioOut;
        if (slot != UINT32_MAX) throw AmpError("the LV2 plugin " + setting.uri + " is not mono");
        slot = p;
      } else if (lilv_port_is_a(stage.plugin, port, atomPort)) {
        (isInput ? stage.atomIns : stage.atomOuts).push_back(p);
      } else if (lilv_port_is_a(stage.plugin, port, control)) {
        stage.controlValues[p] = std::isnan(defaults[p]) ? 0.0f : defaults[p];
      }
    }
    if (stage.audioIn == UINT32_MAX || stage.audioOut == UINT32_MAX)
      throw AmpError("the LV2 plugin " + setting.uri + " has no mono audio input and output");
    for (const auto& [symbol, value] : setting.controls) {
      LilvNode* name = lilv_new_string(h.world, symbol.c_str());
      const LilvPort* port = lilv_plugin_get_port_by_symbol(stage.plugin, name);
      lilv_node_free(name);
      if (!port) throw AmpError("the LV2 plugin " + setting.uri + " has no control " + symbol);
      const std::uint32_t p = lilv_port_get_index(stage.plugin, port);
      stage.controlValues[p] = std::clamp(value, mins[p], maxs[p]);
    }
    stage.setting = std::move(setting);
    h.stages.push_back(std::move(stage));
  }
}

AmpChain::~AmpChain() = default;

void AmpChain::process(std::vector<float>& samples, int warmUp) {
  const FlushDenormals flush;
  const std::size_t lead = static_cast<std::size_t>(std::max(0, warmUp));
  const std::size_t total = (lead + samples.size() + kBlock - 1) / kBlock * kBlock;
  std::vector<float> buffer(total, 0.0f);
  std::copy(samples.begin(), samples.end(), buffer.begin() + static_cast<std::ptrdiff_t>(lead));
  for (Host::Stage& stage : host_->stages) host_->run(stage, buffer);
  if (cabinet_) cabinet_->process(buffer);
  std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(lead), samples.size(), samples.begin());
}

}  // namespace riff
