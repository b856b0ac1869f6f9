/*
 * Publishes a riff by writing two files, handing both to an object store and reacting to the
 * events that come back. The store is a bucket or a local folder, chosen from the settings, and
 * the share code uses either through the same interface. Each put reads its file on the calling
 * thread, leaves the slow part to a background worker and has the outcome posted to the event
 * thread. The two uploads of a share meet in one shared state, which decides when the page opens.
 * Each file must therefore be completely written before its put is called.
 */
#include "share/midi_upload.h"

#include <system_error>

#include "base/files.h"
#include "base/user_folders.h"
#include "export/midi.h"
#include "share/midi_share.h"
#include "share/s3_client.h"

namespace riff::share {

namespace fs = std::filesystem;

BucketStore::BucketStore(StorageSettings settings, Background& background, PutOptions options)
    : settings_(std::move(settings)),
      background_(background),
      options_(std::move(options)),
      cancel_(std::make_shared<Cancel>()) {
  // Replaces any cancel the caller passed in, so that the destructor's signal is the one the
  // uploads watch.
  options_.cancel = cancel_;
}

// Only raises the flag and does not wait. The workers share ownership of it through their copied
// options, so they can still read it after the store is gone.
BucketStore::~BucketStore() { cancel_->raise(); }

std::string BucketStore::publicAddress(const std::string& object) const {
  return objectAddress(settings_, object);
}

void BucketStore::putObject(const fs::path& folder, const std::string& file, const std::string& object,
                            const std::string& storageClass, Callback callback) {
  // The worker holds copies of what it needs, the file's bytes among them; the callback only
  // ever runs on the event thread.
  PutOptions options = options_;
  options.storageClass = storageClass;
  const fs::path path = folder / file;
  // The captures are evaluated here, before the worker starts, which is what fixes the file's
  // bytes at the time of the call. The store itself is not captured, so a worker never reaches
  // back into a destroyed one.
  background_.start([settings = settings_, bytes = readWholeFile(path), path, object, options,
                     callback = std::move(callback)](const Background::Post& post) {
    // An unreadable file skips the network and becomes an error result, so it is reported by the
    // same path as a failed upload.
    const UploadResult result =
        bytes
            ? putObjectBytes(settings, *bytes, object, options,
                             [&](double fraction) {
                               // Capturing by reference is enough for the progress function,
                               // because putObjectBytes runs it before returning; the posted task
                               // runs later and so takes its own copies.
                               post([callback, fraction] { callback(UploadEvent{std::nullopt, fraction}); });
                             })
            : UploadResult{UploadError{"FileUnreadable", "cannot read " + path.string(), std::nullopt}, {}};
    // Exactly one closing event is posted, after the upload has returned: an error, or an event
    // with both fields empty, which means completion.
    if (result.error) {
      UploadEvent event;
      event.error = UploadEvent::Error{result.error->code, result.error->message, result.error->httpStatus};
      post([callback, event] { callback(event); });
    } else {
      post([callback] { callback(UploadEvent{}); });
    }
  });
}

FolderStore::FolderStore(fs::path folder, Background& background)
    : folder_(std::move(folder)), background_(background) {}

std::string FolderStore::publicAddress(const std::string& object) const {
  // Made absolute because a file address has no current folder to be resolved against.
  return fileAddress(fs::absolute(folder_ / object).string());
}

// The storage class is left unnamed because a local folder has no use for it.
void FolderStore::putObject(const fs::path& folder, const std::string& file, const std::string& object,
                            const std::string&, Callback callback) {
  const fs::path source = folder / file;
  background_.start([bytes = readWholeFile(source), source, target = folder_ / object,
                     callback = std::move(callback)](const Background::Post& post) {
    // A copy is made in one step: there is no progress to tell, only the end.
    UploadEvent event;
    std::error_code ec;
    // The error code is not examined: if the folder could not be made, the write below fails and
    // reports it.
    fs::create_directories(target.parent_path(), ec);
    if (!bytes) {
      event.error = UploadEvent::Error{"FileUnreadable", "cannot read " + source.string(), std::nullopt};
    } else if (const WriteResult written = writeWholeFile(target, *bytes); !written) {
      event.error = UploadEvent::Error{
          "CannotPublish", "cannot write " + target.string() + ": " + written.reason(), std::nullopt};
    }
    post([callback, event] { callback(event); });
  });
}

fs::path localShareFolder() { return userDocumentsFolder() / "riffgen shares"; }

std::unique_ptr<ObjectStore> storeFromSettings(const SettingsLoad& load, Background& background,
                                               Console& console) {
  // Warnings are told whatever the state, so a configured bucket can still produce some.
  for (const std::string& warning : load.warnings) console.line(warning);
  if (load.state == SettingsLoad::State::configured) {
    return std::make_unique<BucketStore>(load.settings, background);
  }
  if (load.state == SettingsLoad::State::problem) {
    console.line("storage settings: " + load.problem + "; shares are published in " +
                 localShareFolder().string());
  }
  // Reached both after a problem and when nothing is configured; the second case says nothing on
  // the console.
  return std::make_unique<FolderStore>(localShareFolder(), background);
}

namespace {

// One share: the page to open, its completions, and what the console has heard.
struct ShareState {
  std::string pageAddress;
  // Failures are not counted, so if either upload fails this stays below 2 and the page is not
  // opened.
  int completions = 0;
  std::optional<std::string> firstFailure;  // the first upload's error code and status
};

std::string describe(const UploadEvent::Error& error) {
  std::string line = error.code + ": " + error.message;
  if (error.httpStatus) line += " (HTTP " + std::to_string(*error.httpStatus) + ")";
  return line;
}

}  // namespace

// Each preparation step that fails logs a line, shows the warning and returns before any upload
// has started, so neither object is published without the other being ready to send.
void createAndUploadMidi(const Riff& riff, const ShareServices& services, const Tuning& tuning) {
  const fs::path midi = services.temporary / "final.mid";
  const fs::path page = services.temporary / "download.html";
  if (!writeMidi(riff, midi, tuning)) {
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
  // The placeholder goes through the same address function as a real name, so the form shown
  // matches the store in use.
  const std::string pageForm = store.publicAddress(std::string(kUniqueNumber) + ".html");
  if (!writeWholeFile(page, downloadPage(store.publicAddress(midiName), pageForm))) {
    services.console.line("share: cannot write " + page.string());
    services.showWarning();
    return;
  }
  // Shared by the callbacks of both uploads, which run after this function has returned. They run
  // on the event thread only, so the counter needs no lock. The console is held by reference and
  // must outlive them.
  auto state = std::make_shared<ShareState>();
  state->pageAddress = store.publicAddress(pageName);
  // Each object's events, told once each: a percent only when it rises.
  const auto eventsOf = [state, services](const std::string& object) {
    return [state, services, object, percent = -1](const UploadEvent& event) mutable {
      if (event.error) {
        // The same code and status: curl's messages differ only in their counts of time and bytes.
        const std::string kind =
            event.error->code + (event.error->httpStatus
                                     ? " (HTTP " + std::to_string(*event.error->httpStatus) + ")"
                                     : std::string());
        // An empty firstFailure equals no string, so the first failure is always told in full. If
        // the MIDI file fails with HTTP 403 and the page then fails with the same code and status,
        // the page gets the short line.
        if (state->firstFailure == kind) {
          services.console.line(object + ": upload failed the same way (" + event.error->code + ")");
        } else {
          services.console.line(object + ": upload failed: " + describe(*event.error));
          if (!state->firstFailure) state->firstFailure = kind;
        }
        services.showWarning();
      } else if (event.progress) {
        // Rounds to the nearest percent. With a quarter of the body sent to a bucket the fraction
        // is 0.2475, which gives 25.25 and so 25; the final 1.0 gives 100, which prints nothing
        // because the completion event follows.
        const int now = static_cast<int>(*event.progress * 100 + 0.5);
        if (now <= percent || now >= 100) return;
        percent = now;
        services.console.line(object + ": upload progress " + std::to_string(now) + "%");
      } else {
        services.console.line(object + ": object upload complete");
        // The count rises before the test, and openAddress is called only at the second
        // completion, whichever object that is.
        if (++state->completions == 2 && !services.openAddress(state->pageAddress)) {
          services.console.line("share: cannot open " + state->pageAddress + " in the browser");
        }
      }
    };
  };
  // The uploads run independently and may finish in either order, which is why completions are
  // counted rather than the page's own being awaited.
  store.putObject(services.temporary, "final.mid", midiName, "REDUCED_REDUNDANCY", eventsOf(midiName));
  store.putObject(services.temporary, "download.html", pageName, "REDUCED_REDUNDANCY", eventsOf(pageName));
}

}  // namespace riff::share
