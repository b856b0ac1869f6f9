#include "share/midi_upload.h"

#include <system_error>

#include "base/files.h"
#include "output/midi.h"
#include "output/midi_share.h"
#include "share/s3_client.h"

namespace riff::share {

namespace fs = std::filesystem;

BucketStore::BucketStore(StorageSettings settings, engine::Background& background, PutOptions options)
    : settings_(std::move(settings)), background_(background), options_(std::move(options)) {}

std::string BucketStore::publicAddress(const std::string& object) const {
  return objectAddress(settings_, object);
}

void BucketStore::putObject(const fs::path& folder, const std::string& file, const std::string& object,
                            const std::string& storageClass, Callback callback) {
  // The worker holds copies of what it needs; the callback only ever runs on the event thread.
  PutOptions options = options_;
  options.storageClass = storageClass;
  background_.start([settings = settings_, path = folder / file, object, options,
                     callback = std::move(callback)](const engine::Background::Post& post) {
    const UploadResult result = riff::share::putObject(settings, path, object, options, [&](double fraction) {
      post([callback, fraction] { callback(UploadEvent{std::nullopt, fraction}); });
    });
    if (result.error) {
      UploadEvent event;
      event.error = UploadEvent::Error{result.error->code, result.error->message, result.error->httpStatus};
      post([callback, event] { callback(event); });
    } else {
      post([callback] { callback(UploadEvent{}); });
    }
  });
}

FolderStore::FolderStore(fs::path folder, engine::Background& background)
    : folder_(std::move(folder)), background_(background) {}

std::string FolderStore::publicAddress(const std::string& object) const {
  return fileAddress(fs::absolute(folder_ / object).string());
}

void FolderStore::putObject(const fs::path& folder, const std::string& file, const std::string& object,
                            const std::string&, Callback callback) {
  background_.start([source = folder / file, target = folder_ / object,
                     callback = std::move(callback)](const engine::Background::Post& post) {
    UploadEvent event;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    const std::optional<std::string> bytes = readWholeFile(source);
    if (!bytes) {
      event.error = UploadEvent::Error{"FileUnreadable", "cannot read " + source.string(), std::nullopt};
    } else if (!writeWholeFile(target, *bytes)) {
      event.error = UploadEvent::Error{"CannotPublish", "cannot write " + target.string(), std::nullopt};
    } else {
      post([callback] { callback(UploadEvent{std::nullopt, 1.0}); });
    }
    post([callback, event] { callback(event); });
  });
}

fs::path localShareFolder() { return engine::userDocumentsFolder() / "riffgen shares"; }

std::unique_ptr<ObjectStore> storeFromSettings(const SettingsLoad& load, engine::Background& background,
                                               Console& console) {
  for (const std::string& warning : load.warnings) console.line(warning);
  if (load.state == SettingsLoad::State::configured) {
    return std::make_unique<BucketStore>(load.settings, background);
  }
  if (load.state == SettingsLoad::State::problem) {
    console.line("storage settings: " + load.problem + "; shares are published in " +
                 localShareFolder().string());
  }
  return std::make_unique<FolderStore>(localShareFolder(), background);
}

namespace {

// One share: its number, its completions, the page to open.
struct ShareState {
  std::string pageAddress;
  int completions = 0;
};

std::string describe(const UploadEvent::Error& error) {
  std::string line = "upload failed: " + error.code + ": " + error.message;
  if (error.httpStatus) line += " (HTTP " + std::to_string(*error.httpStatus) + ")";
  return line;
}

}  // namespace

void createAndUploadMidi(const Riff& riff, const ShareServices& services) {
  const fs::path midi = services.temporary / "final.mid";
  const fs::path page = services.temporary / "download.html";
  if (!writeMidi(riff, midi)) {
    services.console.line("share: cannot write " + midi.string());
    services.showWarning();
    return;
  }
  std::uint32_t number = 0;
  try {
    number = drawObjectNumber();
  } catch (const std::system_error& e) {
    services.console.line(std::string("share: ") + e.what());
    services.showWarning();
    return;
  }
  ObjectStore& store = services.store;
  const std::string midiName = midiObject(number), pageName = pageObject(number);
  const std::string pageForm = store.publicAddress(std::string(kUniqueNumber) + ".html");
  if (!writeWholeFile(page, downloadPage(store.publicAddress(midiName), pageForm))) {
    services.console.line("share: cannot write " + page.string());
    services.showWarning();
    return;
  }
  auto state = std::make_shared<ShareState>();
  state->pageAddress = store.publicAddress(pageName);
  const auto onEvent = [state, services](const UploadEvent& event) {
    if (event.error) {
      services.console.line(describe(*event.error));
      services.showWarning();
    } else if (event.progress) {
      services.console.line("upload progress " +
                            std::to_string(static_cast<int>(*event.progress * 100 + 0.5)) + "%");
    } else {
      services.console.line("object upload complete");
      if (++state->completions == 2 && !services.browser.open(state->pageAddress)) {
        services.console.line("share: cannot open " + state->pageAddress + " in the browser");
      }
    }
  };
  store.putObject(services.temporary, "final.mid", midiName, "REDUCED_REDUNDANCY", onEvent);
  store.putObject(services.temporary, "download.html", pageName, "REDUCED_REDUNDANCY", onEvent);
}

}  // namespace riff::share
