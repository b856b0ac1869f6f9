// Share: the riff on screen as a MIDI file with a download page, put into object storage under
// a fresh number, and the page opened in the browser once both are there.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/background.h"
#include "base/console.h"
#include "generator/riff.h"
#include "generator/tuning.h"
#include "share/s3_client.h"
#include "share/storage_settings.h"

namespace riff::share {

// One event of an upload: an error, progress, or (neither) completion.
struct UploadEvent {
  struct Error {
    std::string code;
    std::string message;
    std::optional<int> httpStatus;
  };
  std::optional<Error> error;
  std::optional<double> progress;  // the fraction sent
};

// Where shared riffs go. Objects are publicly readable at their addresses.
class ObjectStore {
 public:
  using Callback = std::function<void(const UploadEvent&)>;
  virtual ~ObjectStore() = default;
  // The address the object is (or will be) readable at.
  virtual std::string publicAddress(const std::string& object) const = 0;
  // Starts putting `folder`/`file` as `object`, with the storage class, and returns at once;
  // `callback` gets each event of the upload on the event thread, the last an error or the
  // completion. The file is read before this returns: a later write to it (the next share)
  // changes nothing of this upload.
  virtual void putObject(const std::filesystem::path& folder, const std::string& file,
                         const std::string& object, const std::string& storageClass, Callback callback) = 0;
};

// A bucket of an S3-compatible store, the uploads on background workers, each with the
// options' deadline (a minute). Uploads still under way when the store goes are cancelled: each
// ends within a tenth of a second (as "Cancelled"), so that the background, and the app at
// quit, never waits on a server.
class BucketStore final : public ObjectStore {
 public:
  // The background must outlive the store. `options` gives the timeouts (the storage class comes
  // with each put; its cancel is the store's own).
  BucketStore(StorageSettings settings, Background& background, PutOptions options = {});
  ~BucketStore() override;
  BucketStore(const BucketStore&) = delete;
  BucketStore& operator=(const BucketStore&) = delete;
  std::string publicAddress(const std::string& object) const override;
  void putObject(const std::filesystem::path& folder, const std::string& file, const std::string& object,
                 const std::string& storageClass, Callback callback) override;

 private:
  StorageSettings settings_;
  Background& background_;
  PutOptions options_;
  std::shared_ptr<Cancel> cancel_;  // raised by the destructor; watched by every upload
};

// A folder of the user's documents standing in for a bucket when no storage is configured: the
// objects are copies there, their addresses file:// addresses.
class FolderStore final : public ObjectStore {
 public:
  FolderStore(std::filesystem::path folder, Background& background);
  std::string publicAddress(const std::string& object) const override;
  void putObject(const std::filesystem::path& folder, const std::string& file, const std::string& object,
                 const std::string& storageClass, Callback callback) override;

 private:
  std::filesystem::path folder_;
  Background& background_;
};

// The folder FolderStore publishes into: "riffgen shares" in the user's documents
// (userDocumentsFolder).
std::filesystem::path localShareFolder();

// The store the settings name: the bucket when storage is configured, the local folder when
// nothing is configured, with a console line for a problem or a warning of the settings
// (a problem publishes locally too, so that Share still does something visible).
std::unique_ptr<ObjectStore> storeFromSettings(const SettingsLoad& load, Background& background,
                                               Console& console);

// What a share needs of the app around it.
struct ShareServices {
  ObjectStore& store;
  // Opens an address in the user's browser; false when it could not be handed over.
  std::function<bool(const std::string&)> openAddress;
  Console& console;
  std::filesystem::path temporary;    // where final.mid and download.html are written
  std::function<void()> showWarning;  // the failure image for 4000 ms
};

// Writes final.mid and download.html into the temporary folder, draws the object number and
// starts both uploads; returns at once. Each error shows the warning; after the second
// completion the page's address is opened in the browser. The console hears one account of each
// object, each line led by its name ("N.mid: "): its progress as a whole percent when that
// rises (below 100: the completion says the rest), then "object upload complete" or "upload
// failed: CODE: MESSAGE (HTTP STATUS)", or "upload failed the same way (CODE)" when the other
// object's upload failed with the same code and status. A file that cannot be written fails the share as an
// upload would (logged, the warning shown). The MIDI file sounds the riff's keys on `tuning`.
void createAndUploadMidi(const Riff& riff, const ShareServices& services, const Tuning& tuning = eStandard());

}  // namespace riff::share
