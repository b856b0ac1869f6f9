// Where shared riffs go: the object-storage account, bucket and server, and the public address
// of an object in it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace riff::share {

// One account and bucket on S3 or another S3-compatible store. `secret` is never printed,
// logged or written anywhere; nothing in this library puts it in a text.
struct StorageSettings {
  std::string accessKey;
  std::string secret;
  std::string region;
  std::string bucket;
  // Empty for Amazon's own servers; "http://127.0.0.1:4568" or "https://store.example" for
  // another store, with no path and no trailing slash.
  std::string endpoint;
};

// Looks up an environment variable; nothing when it is unset. Empty values count as unset.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
Environment processEnvironment();

// What loading the settings found.
struct SettingsLoad {
  enum class State {
    configured,     // `settings` holds everything an upload needs
    notConfigured,  // nothing set at all, neither a file nor a variable: publish locally
    problem,        // a damaged file or a half configuration: `problem` says what is wrong
  };
  State state = State::notConfigured;
  StorageSettings settings;
  // One line naming the file or the missing settings (never a value of the secret).
  std::string problem;
  // Lines to show the user that do not stop the upload (a settings file others may read).
  std::vector<std::string> warnings;
};

// The settings file: $XDG_CONFIG_HOME/riffgen/storage.json when XDG_CONFIG_HOME is an absolute
// path, else $HOME/.config/riffgen/storage.json; nothing when neither is known.
std::optional<std::filesystem::path> settingsFilePath(const Environment& env);

// Loads the settings from the settings file (a JSON object whose keys are "access_key_id",
// "secret_access_key", "region", "bucket" and "endpoint", all strings, each optional) and from
// AWS_ACCESS_KEY_ID, AWS_SECRET_ACCESS_KEY, AWS_REGION (else AWS_DEFAULT_REGION),
// AWS_ENDPOINT_URL_S3 (else AWS_ENDPOINT_URL) and RIFFGEN_S3_BUCKET; a variable that is set wins
// over the file's key. A missing file is no problem; a file that cannot be read, is not such an
// object, or holds another key is. The endpoint is optional, the other four are needed once
// anything is set. A bucket name that S3 would refuse, a region or endpoint of the wrong shape,
// is a problem too. A file that its group or others may read or write loads with a warning.
SettingsLoad loadStorageSettings(const Environment& env);

// The public address of `object` in the bucket, path style: with no endpoint
// "https://s3.REGION.amazonaws.com/BUCKET/OBJECT", else "ENDPOINT/BUCKET/OBJECT". Every byte of
// the object name other than letters, digits, "-._~" and "/" is percent-encoded, as the
// signature's canonical address has it, so the same text serves a page's link and the upload.
std::string objectAddress(const StorageSettings& settings, std::string_view object);

}  // namespace riff::share
