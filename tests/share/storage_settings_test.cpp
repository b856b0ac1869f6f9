#include "share/storage_settings.h"

#include <sys/stat.h>

#include <map>

#include <gtest/gtest.h>

#include "base/files.h"
#include "support/temp_folder.h"

namespace riff::share {
namespace {

namespace fs = std::filesystem;
using State = SettingsLoad::State;

constexpr const char* kSecret = "wJalr/Secret+Value";

class StorageSettingsTest : public test::TempFolderTest {
 protected:
  // An environment of `vars` only, with XDG_CONFIG_HOME in the test's folder.
  Environment environment(std::map<std::string, std::string> vars, bool withConfigHome = true) {
    if (withConfigHome) vars.emplace("XDG_CONFIG_HOME", (dir / "config").string());
    return [vars](std::string_view name) -> std::optional<std::string> {
      const auto it = vars.find(std::string(name));
      if (it == vars.end() || it->second.empty()) return std::nullopt;
      return it->second;
    };
  }
  fs::path settingsFile() const { return dir / "config" / "riffgen" / "storage.json"; }
  void writeSettings(const std::string& text, mode_t mode = 0600) {
    fs::create_directories(settingsFile().parent_path());
    ASSERT_TRUE(writeWholeFile(settingsFile(), text));
    ASSERT_EQ(::chmod(settingsFile().c_str(), mode), 0);
  }
};

const std::map<std::string, std::string> kFullEnvironment{{"AWS_ACCESS_KEY_ID", "AKEY"},
                                                          {"AWS_SECRET_ACCESS_KEY", kSecret},
                                                          {"AWS_REGION", "eu-west-1"},
                                                          {"RIFFGEN_S3_BUCKET", "riff-bucket"}};

const char* kFullFile = R"({"access_key_id": "FILEKEY", "secret_access_key": "wJalr/Secret+Value",
  "region": "us-east-2", "bucket": "file-bucket", "endpoint": "http://127.0.0.1:4568/"})";

TEST_F(StorageSettingsTest, NothingSetIsNotConfigured) {
  EXPECT_EQ(loadStorageSettings(environment({})).state, State::notConfigured);
  writeSettings("{}");
  EXPECT_EQ(loadStorageSettings(environment({})).state, State::notConfigured);
  // Empty values count as unset, as other S3 tools take them.
  EXPECT_EQ(loadStorageSettings(environment({{"AWS_ACCESS_KEY_ID", ""}})).state, State::notConfigured);
}

TEST_F(StorageSettingsTest, FromTheEnvironmentAlone) {
  const SettingsLoad load = loadStorageSettings(environment(kFullEnvironment));
  ASSERT_EQ(load.state, State::configured) << load.problem;
  EXPECT_EQ(load.settings.accessKey, "AKEY");
  EXPECT_EQ(load.settings.secret, kSecret);
  EXPECT_EQ(load.settings.region, "eu-west-1");
  EXPECT_EQ(load.settings.bucket, "riff-bucket");
  EXPECT_EQ(load.settings.endpoint, "");
  EXPECT_TRUE(load.warnings.empty());
}

TEST_F(StorageSettingsTest, FromTheFileWithEachVariableWinningOverItsKey) {
  writeSettings(kFullFile);
  SettingsLoad load = loadStorageSettings(environment({}));
  ASSERT_EQ(load.state, State::configured) << load.problem;
  EXPECT_EQ(load.settings.accessKey, "FILEKEY");
  EXPECT_EQ(load.settings.secret, kSecret);
  EXPECT_EQ(load.settings.region, "us-east-2");
  EXPECT_EQ(load.settings.bucket, "file-bucket");
  EXPECT_EQ(load.settings.endpoint, "http://127.0.0.1:4568") << "the trailing slash is dropped";
  EXPECT_TRUE(load.warnings.empty()) << "a file of mode 600 needs no warning";

  load = loadStorageSettings(environment({{"AWS_ACCESS_KEY_ID", "ENVKEY"},
                                          {"AWS_SECRET_ACCESS_KEY", "other"},
                                          {"AWS_DEFAULT_REGION", "ap-south-1"},
                                          {"AWS_ENDPOINT_URL", "https://store.example"},
                                          {"RIFFGEN_S3_BUCKET", "env-bucket"}}));
  ASSERT_EQ(load.state, State::configured) << load.problem;
  EXPECT_EQ(load.settings.accessKey, "ENVKEY");
  EXPECT_EQ(load.settings.secret, "other");
  EXPECT_EQ(load.settings.region, "ap-south-1");
  EXPECT_EQ(load.settings.bucket, "env-bucket");
  EXPECT_EQ(load.settings.endpoint, "https://store.example");

  // The S3-specific variables win over the general ones.
  load = loadStorageSettings(environment({{"AWS_REGION", "eu-north-1"},
                                          {"AWS_DEFAULT_REGION", "ap-south-1"},
                                          {"AWS_ENDPOINT_URL_S3", "https://s3.store.example"},
                                          {"AWS_ENDPOINT_URL", "https://store.example"}}));
  ASSERT_EQ(load.state, State::configured) << load.problem;
  EXPECT_EQ(load.settings.region, "eu-north-1");
  EXPECT_EQ(load.settings.endpoint, "https://s3.store.example");
  EXPECT_EQ(load.settings.accessKey, "FILEKEY");
}

TEST_F(StorageSettingsTest, TheFileUnderHomeWithoutAnAbsoluteConfigHome) {
  const fs::path home = dir / "home";
  fs::create_directories(home / ".config" / "riffgen");
  ASSERT_TRUE(writeWholeFile(home / ".config" / "riffgen" / "storage.json", kFullFile));
  for (const char* configHome : {"", "relative/config"}) {
    const auto env = environment({{"HOME", home.string()}, {"XDG_CONFIG_HOME", configHome}}, false);
    EXPECT_EQ(settingsFilePath(env), home / ".config" / "riffgen" / "storage.json") << configHome;
    const SettingsLoad load = loadStorageSettings(env);
    EXPECT_EQ(load.state, State::configured) << load.problem;
    EXPECT_EQ(load.settings.bucket, "file-bucket");
  }
  EXPECT_EQ(settingsFilePath(environment({}, false)), std::nullopt);
  EXPECT_EQ(settingsFilePath(environment({})), settingsFile());
}

TEST_F(StorageSettingsTest, AFileOthersMayReadLoadsWithAWarning) {
  for (mode_t mode : {0640, 0604, 0620}) {
    writeSettings(kFullFile, mode);
    const SettingsLoad load = loadStorageSettings(environment({}));
    EXPECT_EQ(load.state, State::configured) << load.problem;
    const std::string path = settingsFile().string();
    EXPECT_EQ(load.warnings, std::vector<std::string>{path +
                                                      " is readable by others; it holds the storage secret: "
                                                      "chmod 600 " +
                                                      path})
        << std::oct << mode;
  }
}

// Each broken configuration gives one problem line that says what is wrong, and no settings.
TEST_F(StorageSettingsTest, ProblemsNameWhatIsWrong) {
  struct Case {
    const char* what;
    const char* file;  // nullptr: no file
    std::map<std::string, std::string> vars;
    std::vector<std::string> said;
    std::vector<std::string> notSaid;
  };
  const std::string path = settingsFile().string();
  const std::vector<Case> cases{
      {"only a bucket",
       nullptr,
       {{"RIFFGEN_S3_BUCKET", "riffs"}},
       {"incomplete", "no access key id (AWS_ACCESS_KEY_ID, or \"access_key_id\" in " + path + ")",
        "no secret access key (AWS_SECRET_ACCESS_KEY", "no region (AWS_REGION or AWS_DEFAULT_REGION"},
       {"no bucket", "endpoint"}},
      {"a file without the secret",
       R"({"access_key_id": "K", "region": "eu-west-1", "bucket": "riffs"})",
       {},
       {"incomplete", "no secret access key"},
       {"no access key id", "no region", "no bucket"}},
      {"not JSON", "{\"region\": ", {}, {path, "is not JSON: error at byte"}, {}},
      {"a value that nests",
       R"({"region": {"name": "eu-west-1"}})",
       {},
       {path, "nests deeper than 1 level"},
       {}},
      {"a key given twice",
       R"({"region": "eu-west-1", "bucket": "riffs", "region": "us-east-1"})",
       {},
       {path, "the key \"region\" twice"},
       {"bucket"}},
      {"not an object", "[\"eu-west-1\"]", {}, {path, "not a JSON object"}, {}},
      {"a misspelt key",
       R"({"secret_key": "wJalr/Secret+Value"})",
       {},
       {path, "unknown key \"secret_key\""},
       {}},
      {"a number for a string", R"({"region": 5})", {}, {path, "\"region\" that is not a string"}, {}},
      {"a bucket S3 refuses",
       nullptr,
       {{"AWS_ACCESS_KEY_ID", "K"},
        {"AWS_SECRET_ACCESS_KEY", kSecret},
        {"AWS_REGION", "eu-west-1"},
        {"RIFFGEN_S3_BUCKET", "My_Riffs"}},
       {"bucket name \"My_Riffs\""},
       {}},
      {"an endpoint with a path",
       nullptr,
       {{"AWS_ACCESS_KEY_ID", "K"},
        {"AWS_SECRET_ACCESS_KEY", kSecret},
        {"AWS_REGION", "eu-west-1"},
        {"RIFFGEN_S3_BUCKET", "riffs"},
        {"AWS_ENDPOINT_URL", "http://127.0.0.1:4568/riffs"}},
       {"endpoint"},
       {}},
      {"an endpoint holding a user and password",
       nullptr,
       {{"AWS_ACCESS_KEY_ID", "K"},
        {"AWS_SECRET_ACCESS_KEY", kSecret},
        {"AWS_REGION", "eu-west-1"},
        {"RIFFGEN_S3_BUCKET", "riffs"},
        {"AWS_ENDPOINT_URL", "https://K:wJalr/Secret+Value@store.example"}},
       {"endpoint"},
       {}},
      {"an endpoint of another scheme",
       nullptr,
       {{"AWS_ACCESS_KEY_ID", "K"},
        {"AWS_SECRET_ACCESS_KEY", kSecret},
        {"AWS_REGION", "eu-west-1"},
        {"RIFFGEN_S3_BUCKET", "riffs"},
        {"AWS_ENDPOINT_URL", "ftp://store.example"}},
       {"endpoint"},
       {}},
      {"a bucket with control characters, escaped",
       R"({"access_key_id": "K", "secret_access_key": "wJalr/Secret+Value", "region": "eu-west-1",
           "bucket": "riffs\n\u001b[31mred\u0007"})",
       {},
       {R"(bucket name "riffs\n\u001b[31mred\u0007")"},
       {}},
      {"a long bad bucket, cut",
       nullptr,
       {{"AWS_ACCESS_KEY_ID", "K"},
        {"AWS_SECRET_ACCESS_KEY", kSecret},
        {"AWS_REGION", "eu-west-1"},
        {"RIFFGEN_S3_BUCKET", std::string(300, 'B')}},
       {"bucket name \"" + std::string(56, 'B') + "...", "is not one S3 accepts"},
       {std::string(57, 'B')}},
      {"the secret typed into the region too",
       R"({"access_key_id": "K", "secret_access_key": "wJalr/Secret+Value", "region": "wJalr/Secret+Value",
           "bucket": "riffs"})",
       {},
       {"region (not shown"},
       {}},
      {"a key's shape in the bucket",
       R"({"access_key_id": "K", "secret_access_key": "S", "region": "eu-west-1",
           "bucket": "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"})",
       {},
       {"bucket name (not shown"},
       {"wJalrXUtnFEMI"}},
      {"the access key id as a key's name",
       R"({"AKIAIOSFODNN7EXAMPLE": "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"})",
       {},
       {path, "an unknown key (not shown"},
       {"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI"}},
      {"a region with a space",
       nullptr,
       {{"AWS_ACCESS_KEY_ID", "K"},
        {"AWS_SECRET_ACCESS_KEY", kSecret},
        {"AWS_REGION", "eu west"},
        {"RIFFGEN_S3_BUCKET", "riffs"}},
       {"region \"eu west\""},
       {}},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir / "config");
    if (c.file != nullptr) writeSettings(c.file);
    const SettingsLoad load = loadStorageSettings(environment(c.vars));
    EXPECT_EQ(load.state, State::problem) << c.what;
    for (const char control : {'\n', '\x1b', '\a'})
      EXPECT_EQ(load.problem.find(control), std::string::npos) << c.what << ": " << load.problem;
    for (const auto& s : c.said)
      EXPECT_NE(load.problem.find(s), std::string::npos) << c.what << ": " << load.problem;
    for (const auto& s : c.notSaid)
      EXPECT_EQ(load.problem.find(s), std::string::npos) << c.what << ": " << load.problem;
    EXPECT_EQ(load.problem.find(kSecret), std::string::npos) << c.what << ": the problem shows the secret";
    EXPECT_TRUE(load.settings.secret.empty()) << c.what;
  }
}

// The settings file is read as a riff file is, up to 1 MiB: a file of that size (spaces
// around the settings) loads, one a byte larger is a problem, never read whole.
TEST_F(StorageSettingsTest, TheFileIsReadUpToItsSizeLimit) {
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  const std::string settings = kFullFile;
  for (const std::size_t size : {kLimit, kLimit + 1, 64 * kLimit}) {
    SCOPED_TRACE(size);
    writeSettings(settings + std::string(size - settings.size(), ' '));
    const SettingsLoad load = loadStorageSettings(environment({}));
    if (size <= kLimit) {
      EXPECT_EQ(load.state, State::configured) << load.problem;
    } else {
      EXPECT_EQ(load.state, State::problem);
      EXPECT_NE(load.problem.find("larger than 1 MiB"), std::string::npos) << load.problem;
    }
  }
}

TEST_F(StorageSettingsTest, AFolderInThePlaceOfTheFileIsAProblem) {
  fs::create_directories(settingsFile());
  const SettingsLoad load = loadStorageSettings(environment(kFullEnvironment));
  EXPECT_EQ(load.state, State::problem);
  EXPECT_NE(load.problem.find(settingsFile().string()), std::string::npos) << load.problem;
}

TEST(ObjectAddress, PathStyleWithTheObjectNameEncoded) {
  struct Case {
    StorageSettings settings;
    std::string object;
    std::string address;
  };
  const std::vector<Case> cases{
      {{"K", "S", "eu-west-1", "riffs", ""},
       "riff-7.mid",
       "https://s3.eu-west-1.amazonaws.com/riffs/riff-7.mid"},
      {{"K", "S", "us-east-1", "riffs", "http://127.0.0.1:4568"},
       "2024/riff 7$(a)+b.html",
       "http://127.0.0.1:4568/riffs/2024/riff%207%24%28a%29%2Bb.html"},
      {{"K", "S", "us-east-1", "riffs", "https://store.example"},
       "caf\xc3\xa9~_.mid",
       "https://store.example/riffs/caf%C3%A9~_.mid"},
  };
  for (const Case& c : cases) EXPECT_EQ(objectAddress(c.settings, c.object), c.address);
}

}  // namespace
}  // namespace riff::share
