#include "share/storage_settings.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <unordered_set>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/json_text.h"
#include "base/url.h"

namespace riff::share {

namespace fs = std::filesystem;

namespace {

// One setting: its key in the file, the variables that set it (the first one set wins), and
// how a problem line names it.
struct Setting {
  std::string StorageSettings::*field;
  std::string_view key;
  std::array<std::string_view, 2> variables;
  std::string_view name;
  bool required;
};

constexpr std::array<Setting, 5> kSettings{{
    {&StorageSettings::accessKey, "access_key_id", {"AWS_ACCESS_KEY_ID", ""}, "access key id", true},
    {&StorageSettings::secret, "secret_access_key", {"AWS_SECRET_ACCESS_KEY", ""}, "secret access key", true},
    {&StorageSettings::region, "region", {"AWS_REGION", "AWS_DEFAULT_REGION"}, "region", true},
    {&StorageSettings::bucket, "bucket", {"RIFFGEN_S3_BUCKET", ""}, "bucket", true},
    {&StorageSettings::endpoint, "endpoint", {"AWS_ENDPOINT_URL_S3", "AWS_ENDPOINT_URL"}, "endpoint", false},
}};

bool isLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// S3's rule for bucket names: 3 to 63 lowercase letters, digits, dots and hyphens, beginning
// and ending with a letter or digit. Such a name needs no encoding in an address.
bool validBucket(std::string_view b) {
  if (b.size() < 3 || b.size() > 63 || !isLowerOrDigit(b.front()) || !isLowerOrDigit(b.back())) return false;
  for (char c : b)
    if (!isLowerOrDigit(c) && c != '.' && c != '-') return false;
  return true;
}

// A region is one word of lowercase letters, digits and hyphens ("eu-west-1"); it goes into the
// signature's scope and into Amazon's host name.
bool validRegion(std::string_view r) {
  if (r.empty() || r.size() > 64) return false;
  for (char c : r)
    if (!isLowerOrDigit(c) && c != '-') return false;
  return true;
}

// An endpoint is "http://" or "https://" and a host (with an optional port), nothing else: no
// user, no path, no query. Trailing slashes are dropped. Nothing when it has another shape.
std::optional<std::string> normalEndpoint(std::string e) {
  while (!e.empty() && e.back() == '/') e.pop_back();
  std::string_view rest = e;
  if (rest.starts_with("https://"))
    rest.remove_prefix(8);
  else if (rest.starts_with("http://"))
    rest.remove_prefix(7);
  else
    return std::nullopt;
  if (rest.empty()) return std::nullopt;
  for (char c : rest)
    if (c == '/' || c == '?' || c == '#' || c == '@' || c == ' ' || static_cast<unsigned char>(c) < 0x21 ||
        static_cast<unsigned char>(c) > 0x7e)
      return std::nullopt;
  return e;
}

// An access key id goes into the Authorization header: printable ASCII without spaces.
bool validAccessKey(std::string_view k) {
  for (char c : k)
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e) return false;
  return true;
}

std::optional<std::string> absoluteFromEnvironment(const Environment& env, std::string_view name) {
  auto value = env(name);
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return value;
}

// The largest settings file read, as for a riff file: the settings take a few hundred bytes.
constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20;

// Whether a value given for another setting may be a storage key typed into the wrong place:
// the access key id or the secret themselves, or the shape of one (16 or more letters, digits,
// "/", "+" and "=", with both letters and digits). Such a value is never quoted in a problem.
bool mayBeKey(std::string_view value, const StorageSettings& s) {
  if (value == s.secret || value == s.accessKey) return true;
  if (value.size() < 16) return false;
  bool letter = false, digit = false;
  for (char c : value) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
      letter = true;
    else if (c >= '0' && c <= '9')
      digit = true;
    else if (c != '/' && c != '+' && c != '=')
      return false;
  }
  return letter && digit;
}

// A bad value of `what` for a problem line: quoted with its control characters escaped and cut
// to 60 characters, or left out when it may be a key.
std::string quoted(std::string_view what, const std::string& value, const StorageSettings& s) {
  if (mayBeKey(value, s)) return std::string(what) + " (not shown: it looks like a storage key)";
  return std::string(what) + " " + quoteJsonValue(nlohmann::json(value));
}

// Reads the file's settings into `out`, marking which were given. Returns a problem line, empty
// when the file is missing or fine. No value of the file is ever put in the line.
std::string readSettingsFile(const fs::path& path, StorageSettings& out,
                             std::array<bool, kSettings.size()>& given, std::vector<std::string>& warnings) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return {};
  const std::string where = path.string();
  if (ec) return "cannot read the storage settings " + where + ": " + ec.message();
  if (status.type() != fs::file_type::regular) return "the storage settings " + where + " are not a file";
  // At most one byte past the limit is read, even from a file that grows meanwhile.
  std::ifstream in(path, std::ios::binary);
  std::string text(kMaxSettingsBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (!in && !in.eof()) return "cannot read the storage settings " + where;
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxSettingsBytes)
    return "the storage settings " + where + " are larger than 1 MiB (they take a few hundred bytes)";

  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
    warnings.push_back(where + " is readable by others; it holds the storage secret: chmod 600 " + where);

  // One object of strings: nothing nests below it.
  const BoundedJson parsed = parseBoundedJson(text, 1);
  if (!parsed) return "the storage settings file " + where + " " + parsed.problem;
  if (!parsed.value.is_object()) return "the storage settings " + where + " are not a JSON object";
  // The parse keeps the last of two equal keys; which one the user meant is theirs to say.
  std::string twice;
  std::unordered_set<std::string> keys;
  [[maybe_unused]] const nlohmann::json reread =
      nlohmann::json::parse(text, [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& key) {
        if (event == nlohmann::json::parse_event_t::key && depth == 1 && twice.empty() &&
            !keys.insert(key.get<std::string>()).second)
          twice = key.get<std::string>();
        return true;
      });
  if (!twice.empty())
    return "the storage settings " + where + " give the key " + quoteJsonValue(nlohmann::json(twice)) +
           " twice; keep one";
  for (const auto& [key, value] : parsed.value.items()) {
    std::size_t i = 0;
    while (i < kSettings.size() && kSettings[i].key != key) ++i;
    if (i == kSettings.size())
      return "the storage settings " + where + " have " + quoted("an unknown key", key, out) +
             " (the keys are access_key_id, secret_access_key, region, bucket and endpoint)";
    if (!value.is_string())
      return "the storage settings " + where + " have a \"" + key + "\" that is not a string";
    auto text_value = value.get<std::string>();
    if (text_value.empty()) continue;
    out.*kSettings[i].field = std::move(text_value);
    given[i] = true;
  }
  return {};
}

}  // namespace

Environment processEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
}

std::optional<fs::path> settingsFilePath(const Environment& env) {
  if (auto config = absoluteFromEnvironment(env, "XDG_CONFIG_HOME"))
    return fs::path(*config) / "riffgen" / "storage.json";
  if (auto home = absoluteFromEnvironment(env, "HOME"))
    return fs::path(*home) / ".config" / "riffgen" / "storage.json";
  return std::nullopt;
}

SettingsLoad loadStorageSettings(const Environment& env) {
  SettingsLoad load;
  std::array<bool, kSettings.size()> given{};
  const auto path = settingsFilePath(env);
  if (path) {
    std::string problem = readSettingsFile(*path, load.settings, given, load.warnings);
    if (!problem.empty()) {
      load.state = SettingsLoad::State::problem;
      load.problem = std::move(problem);
      load.settings = {};
      return load;
    }
  }
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    for (std::string_view variable : kSettings[i].variables) {
      if (variable.empty()) continue;
      if (auto value = env(variable); value && !value->empty()) {
        load.settings.*kSettings[i].field = std::move(*value);
        given[i] = true;
        break;
      }
    }
  }

  bool anything = false;
  for (bool g : given) anything = anything || g;
  if (!anything) return load;

  const std::string file = path ? "\" in " + path->string() : "\" in the settings file";
  std::string missing;
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    if (!kSettings[i].required || given[i]) continue;
    missing += missing.empty() ? "" : "; ";
    missing += "no " + std::string(kSettings[i].name) + " (" + std::string(kSettings[i].variables[0]);
    if (!kSettings[i].variables[1].empty()) missing += " or " + std::string(kSettings[i].variables[1]);
    missing += ", or \"" + std::string(kSettings[i].key) + file + ")";
  }
  const StorageSettings& s = load.settings;
  std::string problem;
  if (!missing.empty())
    problem = "the storage settings are incomplete: " + missing;
  else if (!validAccessKey(s.accessKey))
    problem = "the storage access key id has spaces or characters other than printable ASCII";
  else if (!validBucket(s.bucket))
    problem = quoted("the bucket name", s.bucket, s) +
              " is not one S3 accepts: 3 to 63 lowercase letters, digits, dots and hyphens, "
              "beginning and ending with a letter or digit";
  else if (!validRegion(s.region))
    problem = quoted("the region", s.region, s) + " is not a region name such as eu-west-1";
  else if (!s.endpoint.empty()) {
    if (auto endpoint = normalEndpoint(s.endpoint))
      load.settings.endpoint = std::move(*endpoint);
    else
      problem = "the storage endpoint is not \"http://\" or \"https://\" and a host with an optional port";
  }
  if (!problem.empty()) {
    load.state = SettingsLoad::State::problem;
    load.problem = std::move(problem);
    load.settings = {};
    return load;
  }
  load.state = SettingsLoad::State::configured;
  return load;
}

std::string objectAddress(const StorageSettings& settings, std::string_view object) {
  std::string address =
      settings.endpoint.empty() ? "https://s3." + settings.region + ".amazonaws.com" : settings.endpoint;
  address += '/';
  address += settings.bucket;
  address += '/';
  return address + percentEncodedPath(object);
}

}  // namespace riff::share
