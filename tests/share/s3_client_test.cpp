// putObject against a real S3-compatible server that checks Signature Version 4 (s3rver under
// Node, started for the suite), and against loopback servers that fail in the ways networks do.
#include "share/s3_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <thread>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/files.h"
#include "share/loopback_server.h"
#include "share/s3_request.h"
#include "share/s3rver_process.h"
#include "support/temp_folder.h"

namespace riff::share {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::LoopbackServer;
using test::LoopbackSocket;

// The server is started with this bucket, the settings name it and the metadata path on disk
// contains it. The request line checked in the test of refused names spells it out as /riffs/, so
// a new name must be changed there too.
constexpr const char* kBucket = "riffs";

// What an anonymous GET of an address brought back.
struct Fetched {
  // Stays 0 when no HTTP answer came, which no comparison with a real status can match.
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lowercase
};

// Redirects are not followed, since curl does so only on request. A failed transfer is recorded as
// a test failure but does not stop the caller, which goes on with whatever had arrived by then.
Fetched fetch(const std::string& url) {
  Fetched f;
  CURL* c = curl_easy_init();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for its timeouts, which do not mix well with a process that
  // runs several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 20L);
  // curl_easy_setopt is variadic and would take the closure object itself; the unary plus turns
  // the lambda into the plain function pointer curl expects. That works only while the lambda
  // captures nothing, so the target string travels through WRITEDATA.
  curl_easy_setopt(
      c, CURLOPT_WRITEFUNCTION, +[](char* d, std::size_t s, std::size_t n, void* u) {
        static_cast<std::string*>(u)->append(d, s * n);
        // Any other count than the one handed in makes curl abort the transfer with a write error.
        return s * n;
      });
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &f.body);
  curl_easy_setopt(
      c, CURLOPT_HEADERFUNCTION, +[](char* d, std::size_t s, std::size_t n, void* u) {
        const std::string line(d, s * n);
        // The status line and the blank line that ends the headers carry no colon and are skipped.
        // Splitting at the first colon keeps later ones, such as those in a time of day, in the
        // value.
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
          std::string name = line.substr(0, colon);
          // tolower is undefined for negative values, which a plain char above 127 can be, hence
          // the detour through unsigned char.
          for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          std::string value = line.substr(colon + 1);
          value.erase(0, value.find_first_not_of(' '));
          // Cuts the line ending curl leaves on each header: " text/html\r\n" ends up as
          // "text/html". When nothing but the line ending is left, the search returns npos, npos +
          // 1 wraps to 0 and the value becomes empty.
          value.erase(value.find_last_not_of("\r\n") + 1);
          (*static_cast<std::map<std::string, std::string>*>(u))[name] = value;
        }
        return s * n;
      });
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &f.headers);
  EXPECT_EQ(curl_easy_perform(c), CURLE_OK) << url;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &f.status);
  curl_easy_cleanup(c);
  return f;
}

// A small binary file like a riff's MIDI file: every byte value, 2 KB.
std::string midiLikeBytes() {
  std::string bytes = "MThd";
  // 7 and 256 share no factor, so any 256 steps in a row go through every byte value once: 0, 7,
  // 14 and so on, with 259 wrapping to 3 at step 37. The 2044 bytes after the four of the header
  // therefore include zero bytes and line endings, which would show up any handling of the body as
  // text.
  for (int i = 0; bytes.size() < 2048; ++i) bytes += static_cast<char>(i * 7 % 256);
  return bytes;
}

// Uploads to loopback servers of the test's own.
class LoopbackUploadTest : public test::TempFolderTest {
 protected:
  // Loops call this again with the same name and count on the new bytes replacing the old ones. A
  // failed write is recorded, but the path is returned all the same.
  fs::path file(const std::string& name, const std::string& bytes) {
    const fs::path path = dir / name;
    EXPECT_TRUE(writeWholeFile(path, bytes));
    return path;
  }
  static StorageSettings at(const std::string& endpoint) {
    // The order is access key, secret, region, bucket, endpoint. The key and secret are made up,
    // because the loopback servers reply according to their mode and not to who signed.
    return {"AKIDLOOPBACK", "loopback-secret", "us-east-1", kBucket, endpoint};
  }
};

// Uploads to s3rver, started once for the suite.
class S3ClientTest : public LoopbackUploadTest {
 protected:
  static void SetUpTestSuite() {
    // Leaves both pointers null. SetUp asks the same question and skips each test, so settings()
    // is not reached without a server.
    if (S3rverProcess::unavailable()) return;
    // The process id keeps test runs that go on at the same time out of each other's folders. An
    // id can come round again, so a folder left by an earlier run is removed before the server
    // starts on it.
    storage_ = new fs::path(fs::temp_directory_path() / ("riff-s3rver-" + std::to_string(::getpid())));
    fs::remove_all(*storage_);
    fs::create_directories(*storage_);
    server_ = new test::S3rverProcess(*storage_, kBucket);
  }
  static void TearDownTestSuite() {
    // The server goes before the folder it was given. Deleting a null pointer does nothing, but
    // storage_ is dereferenced and needs its check for the case where the suite never started a
    // server.
    delete server_;
    server_ = nullptr;
    if (storage_ != nullptr) fs::remove_all(*storage_);
    delete storage_;
    storage_ = nullptr;
  }
  void SetUp() override {
    LoopbackUploadTest::SetUp();
    // A skip in SetUp keeps the test body from running at all, so a machine without the server
    // reports skipped tests and not failed ones.
    if (auto why = S3rverProcess::unavailable()) GTEST_SKIP() << "no S3 test server: " << *why;
  }

  static StorageSettings settings() {
    // Needs a running server: server_ is dereferenced without a check. Key and secret come from
    // the server's own class, so that the signatures made with them match.
    return {S3rverProcess::kAccessKey, S3rverProcess::kSecret, "us-east-1", kBucket, server_->endpoint()};
  }

  using S3rverProcess = test::S3rverProcess;
  // Static because GoogleTest builds a new fixture object for each test, while the folder and the
  // server have to last for the whole suite.
  static inline fs::path* storage_ = nullptr;
  static inline test::S3rverProcess* server_ = nullptr;
};

// Each object is checked from two sides after the upload: by an anonymous GET of the returned
// address, and in the metadata file the server writes next to it.
TEST_F(S3ClientTest, UploadsArriveWithTheirBytesTypeAndStorageClass) {
  struct Case {
    std::string object;
    std::string bytes;
    std::string storageClass;
    std::string type;
  };
  // The second name has a slash, spaces, parentheses and a dollar sign, so the signed path and the
  // returned address must agree on how these are encoded. The third case has an empty storage
  // class, for which no header may be sent.
  const std::vector<Case> cases{
      {"riff-7.mid", midiLikeBytes(), "REDUCED_REDUNDANCY", "audio/midi"},
      {"pages/riff 7 ($E).html", "<!doctype html><p>Riff in E \xe2\x80\x94 7</p>\n", "REDUCED_REDUNDANCY",
       "text/html"},
      {"plain.mid", "MThd", "", "audio/midi"},
  };
  for (const Case& c : cases) {
    PutOptions options;
    options.storageClass = c.storageClass;
    std::vector<double> fractions;
    // The local file is called "upload", without an extension, so the expected content type can
    // only come from the object's name.
    const UploadResult result = putObject(settings(), file("upload", c.bytes), c.object, options,
                                          [&](double f) { fractions.push_back(f); });
    ASSERT_TRUE(result.ok()) << c.object << ": " << describe(*result.error);
    EXPECT_EQ(result.address, objectAddress(settings(), c.object));
    // front() and back() below are undefined on an empty vector, so the test has to stop here.
    ASSERT_FALSE(fractions.empty()) << c.object;
    // Rising: never the same or a smaller fraction again.
    EXPECT_EQ(std::adjacent_find(fractions.begin(), fractions.end(), std::greater_equal<>()), fractions.end())
        << c.object << ": " << ::testing::PrintToString(fractions);
    EXPECT_GE(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0) << c.object;

    // Not const, because operator[] inserts an empty string for a header that is missing. That is
    // how the case with no storage class compares equal to "".
    Fetched back = fetch(result.address);
    EXPECT_EQ(back.status, 200) << c.object;
    EXPECT_EQ(back.body, c.bytes) << c.object;
    EXPECT_EQ(back.headers["content-type"], c.type) << c.object;
    EXPECT_EQ(back.headers["x-amz-storage-class"], c.storageClass) << c.object;

    // What the server keeps beside the object.
    const auto metadata =
        readWholeFile(storage_->string() + "/" + kBucket + "/" + c.object + "._S3rver_metadata.json");
    ASSERT_TRUE(metadata) << c.object;
    const auto json = nlohmann::json::parse(*metadata);
    // A key that is missing reads as "", so here too an empty storage class stands for one the
    // server never received.
    EXPECT_EQ(json.value("content-type", ""), c.type) << *metadata;
    EXPECT_EQ(json.value("x-amz-storage-class", ""), c.storageClass) << *metadata;
  }
}

// Each fault ends in one error with a code, a message and the HTTP status where there was an
// answer; the progress never reaches 1.
TEST_F(S3ClientTest, FaultsEndInOneError) {
  // These four must outlive the loop: the cases hold their endpoints, and the request counts of
  // two of them are read at the end.
  LoopbackSocket refusing(false);
  LoopbackSocket stalling(true);  // the kernel accepts; nobody ever reads or answers
  LoopbackServer cutting(LoopbackServer::Mode::cut);
  LoopbackServer proxy(LoopbackServer::Mode::answer,
                       test::httpReply("502 Bad Gateway", "<html>upstream down</html>", "text/html"));
  struct Case {
    const char* what;
    StorageSettings settings;
    std::string code;
    // An empty part is found in any message, so those cases check only that the message is not
    // empty.
    std::string messagePart;
    std::optional<int> status;
  };
  // The working settings with a single field changed, so that the answer can be put down to that
  // field alone.
  StorageSettings wrongSecret = settings();
  wrongSecret.secret = "not-the-secret";
  StorageSettings noBucket = settings();
  noBucket.bucket = "no-such-riffs";
  const std::vector<Case> cases{
      {"a wrong secret", wrongSecret, "SignatureDoesNotMatch", "signature", 403},
      {"a missing bucket", noBucket, "NoSuchBucket", "bucket does not exist", 404},
      {"a refused connection", at(refusing.endpoint()), "CouldNotConnect", "127.0.0.1", std::nullopt},
      {"a server that stalls", at(stalling.endpoint()), "Timeout", "", std::nullopt},
      {"a connection cut mid-request", at(cutting.endpoint()), "ConnectionLost", "", std::nullopt},
      {"an HTTP error without an S3 answer", at(proxy.endpoint()), "HttpError", "", 502},
  };
  const fs::path riff = file("riff.mid", midiLikeBytes());
  for (const Case& c : cases) {
    PutOptions options;
    options.connectTimeout = std::chrono::seconds(5);
    // Ends the stalled case after about a second; with the default of 15 s the suite would wait
    // that long for it.
    options.lowSpeedTime = std::chrono::seconds(1);
    std::vector<std::string> lines;
    options.logLevel = LogLevel::info;
    options.log = [&](std::string_view line) { lines.emplace_back(line); };
    // Stays 0 if the callback is never called, as may happen when no connection is made, and the
    // check below still holds.
    double last = 0;
    const UploadResult result =
        putObject(c.settings, riff, "fault.mid", options, [&](double f) { last = f; });
    // Has to stop the test, since the error is dereferenced on the next line.
    ASSERT_FALSE(result.ok()) << c.what;
    const UploadError& e = *result.error;
    EXPECT_EQ(e.code, c.code) << c.what << ": " << describe(e);
    EXPECT_FALSE(e.message.empty()) << c.what;
    EXPECT_NE(e.message.find(c.messagePart), std::string::npos) << c.what << ": " << describe(e);
    EXPECT_EQ(e.httpStatus, c.status) << c.what << ": " << describe(e);
    EXPECT_LT(last, 1.0) << c.what;
    // The address is filled in on failure too, and the log line below is built from it.
    EXPECT_EQ(result.address, objectAddress(c.settings, "fault.mid"));
    // At the info level a failed upload writes exactly one line, whatever went wrong.
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_EQ(lines[0], "upload to " + result.address + " failed: " + describe(e));
    EXPECT_EQ(describe(e).find(c.settings.secret), std::string::npos) << c.what;
    std::cout << c.what << ": " << describe(e) << "\n";
  }
  // The cut connection never delivered a whole request. The single request at the proxy shows that
  // a 502 is not tried again.
  EXPECT_EQ(cutting.requests().size(), 0u);
  EXPECT_EQ(proxy.requests().size(), 1u);
}

// Only a 2xx answer means stored. A redirect is an error with its status: S3 answers a bucket
// in another region with 301, and a page opened then would not exist.
TEST_F(LoopbackUploadTest, OnlyA2xxAnswerCountsAsStored) {
  const std::string moved =
      "<?xml version=\"1.0\"?><Error><Code>PermanentRedirect</Code><Message>The bucket you are attempting "
      "to access must be addressed using the specified endpoint.</Message></Error>";
  struct Case {
    std::string reply;
    std::optional<std::string> code;  // nothing: stored
    std::optional<int> status;
  };
  // Only the 301 carries an S3 error body and so reports the code from it. The other refusals have
  // no such body and fall back to HttpError with their status.
  const Case cases[] = {
      {test::httpReply("200 OK"), std::nullopt, std::nullopt},
      {test::httpReply("204 No Content"), std::nullopt, std::nullopt},
      {test::httpReply("301 Moved Permanently", moved), "PermanentRedirect", 301},
      {test::httpReply("307 Temporary Redirect"), "HttpError", 307},
      {test::httpReply("304 Not Modified"), "HttpError", 304},
      {test::httpReply("300 Multiple Choices"), "HttpError", 300},
      {test::httpReply("404 Not Found"), "HttpError", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, c.reply.find('\r')));
    // A new server for each case, so that the request count at the end of the loop starts from
    // zero.
    LoopbackServer server(LoopbackServer::Mode::answer, c.reply);
    double last = 0;
    const UploadResult result =
        putObjectBytes(at(server.endpoint()), "MThd", "riff.mid", {}, [&](double f) { last = f; });
    EXPECT_EQ(result.ok(), !c.code);
    // Ties progress to the outcome in both directions: exactly 1 when stored, and something else
    // for every refusal, even though the whole body may have been sent.
    EXPECT_EQ(last == 1.0, !c.code) << last;
    // The expectations above do not stop the test, so the error may be absent here when one of
    // them has failed.
    if (c.code && result.error) {
      EXPECT_EQ(result.error->code, *c.code);
      EXPECT_EQ(result.error->httpStatus, c.status);
    }
    // One request even for 301 and 307: a redirect is neither followed nor tried again.
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

// The names cover an empty one, a leading slash, dot segments at the start, middle and end, one
// byte over the limit of 1024, and a control character. A server that would accept anything is
// listening, so a refusal can only come from the client.
TEST_F(LoopbackUploadTest, BadObjectNamesAndUnreadableFilesAreRefusedBeforeSending) {
  LoopbackServer server(LoopbackServer::Mode::answer, test::httpReply("200 OK"));
  const StorageSettings s = at(server.endpoint());
  const fs::path riff = file("riff.mid", "MThd");
  for (const std::string& name :
       std::vector<std::string>{"", "/riff.mid", "a/../riff.mid", "./riff.mid", "riffs/.",
                                std::string(1025, 'a'), std::string("riff\n.mid")}) {
    const UploadResult result = putObject(s, riff, name);
    ASSERT_FALSE(result.ok()) << name;
    EXPECT_EQ(result.error->code, "InvalidObjectName") << name;
    EXPECT_EQ(result.error->httpStatus, std::nullopt);
  }
  const UploadResult missing = putObject(s, dir / "missing.mid", "riff.mid");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(describe(*missing.error), "FileUnreadable: cannot read " + (dir / "missing.mid").string());
  // Read before the valid upload below, so that the single request counted there is known to be
  // that upload's.
  EXPECT_TRUE(server.requests().empty());

  // The longest name S3 takes goes up.
  const std::string longest = std::string(1020, 'a') + ".mid";
  const UploadResult sent = putObject(s, riff, longest);
  EXPECT_TRUE(sent.ok()) << describe(sent.error.value_or(UploadError{}));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_NE(server.requests()[0].find("PUT /riffs/" + longest + " HTTP/1.1"), std::string::npos);
}

// Runs an upload on a thread of its own; when it has not ended within `patience`, cancels it
// (and says so) so that a broken deadline fails the test instead of hanging it.
UploadResult putWithin(const StorageSettings& s, PutOptions options, std::chrono::seconds patience,
                       bool& endedInTime) {
  // The token goes into this function's own copy of the options and replaces one the caller may
  // have set.
  auto cancel = std::make_shared<Cancel>();
  options.cancel = cancel;
  std::promise<UploadResult> promise;
  std::future<UploadResult> future = promise.get_future();
  // The thread works on references to this function's locals, so it has to be joined before the
  // function returns.
  std::thread upload(
      [&] { promise.set_value(putObjectBytes(s, std::string(4096, 'M'), "riff.mid", options)); });
  endedInTime = future.wait_for(patience) == std::future_status::ready;
  // Without this the join below could wait for ever. The upload should then end as Cancelled,
  // which the caller also sees as a wrong error code.
  if (!endedInTime) cancel->raise();
  upload.join();
  return future.get();
}

// A server whose answer never ends cannot hold an upload: a trickle runs into the deadline (it
// is fast enough for the low-speed limit), a flood into the size of an answer, one that never
// answers into the deadline too.
TEST_F(LoopbackUploadTest, AnswersWithoutEndAreCutOffByTheDeadlineOrTheirSize) {
  struct Case {
    LoopbackServer::Mode mode;
    const char* what;
    const char* code;
  };
  const Case cases[] = {
      {LoopbackServer::Mode::trickle, "a trickle", "Timeout"},
      {LoopbackServer::Mode::flood, "a flood", "AnswerTooLarge"},
      {LoopbackServer::Mode::silent, "no answer", "Timeout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server(c.mode);
    PutOptions options;
    // With the low-speed limit at 60 s and the caller's patience at 20 s, a Timeout that arrives
    // in time can only come from this deadline of one second.
    options.deadline = std::chrono::seconds(1);
    options.lowSpeedTime = std::chrono::seconds(60);
    bool endedInTime = false;
    const UploadResult result =
        putWithin(at(server.endpoint()), options, std::chrono::seconds(20), endedInTime);
    EXPECT_TRUE(endedInTime);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->code, c.code) << describe(*result.error);
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

// A cancel, from another thread, ends an upload under way long before its deadline, whatever
// the server is doing; an upload that begins after the cancel sends nothing.
TEST_F(LoopbackUploadTest, ACancelEndsAnUploadUnderWayPromptly) {
  // Two different states of a transfer: with the silent server nothing arrives that could wake the
  // client, with the trickle data keeps coming in.
  for (const LoopbackServer::Mode mode : {LoopbackServer::Mode::silent, LoopbackServer::Mode::trickle}) {
    SCOPED_TRACE(static_cast<int>(mode));
    LoopbackServer server(mode);
    auto cancel = std::make_shared<Cancel>();
    PutOptions options;
    options.cancel = cancel;  // the deadline and the low-speed limit as they are: a minute, 15 s
    std::promise<UploadResult> promise;
    std::future<UploadResult> future = promise.get_future();
    std::thread upload(
        [&] { promise.set_value(putObjectBytes(at(server.endpoint()), "MThd", "riff.mid", options)); });
    // Under way: the server has the request.
    for (int i = 0; i < 1000 && server.requests().empty(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(server.requests().size(), 1u);
    cancel->raise();
    // 10 s is less than the low-speed limit of 15 s and the deadline of a minute, so neither of
    // them can pass for the cancel.
    const bool ended = future.wait_for(10s) == std::future_status::ready;
    // An expectation and not an assertion: returning here would destroy a thread that is still
    // joinable, which terminates the process.
    EXPECT_TRUE(ended) << "the cancel did not end the upload";
    upload.join();
    const UploadResult result = future.get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->code, "Cancelled");
  }
  LoopbackServer server(LoopbackServer::Mode::answer, test::httpReply("200 OK"));
  PutOptions options;
  auto cancel = std::make_shared<Cancel>();
  // Raised before the upload starts; the server would answer 200, so an empty request list shows
  // that the client stopped by itself.
  cancel->raise();
  options.cancel = cancel;
  const UploadResult result = putObjectBytes(at(server.endpoint()), "MThd", "riff.mid", options);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->code, "Cancelled");
  EXPECT_TRUE(server.requests().empty());
}

// curl's counts of the body sent, as the caller of an upload hears them.
TEST(ProgressReport, RisesStrictlyToOnlyOnceTheServerHasStoredTheObject) {
  struct Call {
    long long now, total;  // total < 0: the server's answer that the object is stored
  };
  struct Case {
    const char* what;
    std::vector<Call> calls;
    std::vector<double> heard;
  };
  // Sent bytes count for 99 percent: 50 of 100 gives 0.99 * 0.5 = 0.495, and 80 of 100 gives
  // 0.792. The last step to 1 belongs to stored(). A value is passed on only when it is above the
  // last one heard, so 40 after 80 is silent, and so is any call whose total is 0.
  const Case cases[] = {
      {"a whole upload", {{0, 0}, {0, 100}, {50, 100}, {100, 100}, {0, -1}}, {0.0, 0.495, 0.99, 1.0}},
      {"repeated counts while curl waits",
       {{0, 100}, {0, 100}, {100, 100}, {100, 100}, {100, 100}, {0, -1}},
       {0.0, 0.99, 1.0}},
      {"a count that goes back", {{80, 100}, {40, 100}, {100, 100}}, {0.792, 0.99}},
      {"no answer yet: never 1", {{0, 4}, {4, 4}, {4, 4}}, {0.0, 0.99}},
      {"an unknown total says nothing", {{10, 0}, {20, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> heard;
    const Progress progress = [&](double f) { heard.push_back(f); };
    detail::ProgressReport report(progress);
    for (const Call& call : c.calls) {
      if (call.total < 0)
        report.stored();
      else
        report.sent(call.now, call.total);
    }
    // Stops on a difference in length, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(heard.size(), c.heard.size()) << ::testing::PrintToString(heard);
    for (std::size_t i = 0; i < heard.size(); ++i) EXPECT_DOUBLE_EQ(heard[i], c.heard[i]) << i;
  }
}

// A file descriptor's output (standard output or error) captured while an object lives.
class CapturedOutput {
 public:
  // Flushes first, so that text still buffered from before goes to the old target and not into the
  // capture. The duplicate in saved_ is the only way back to that target once the descriptor
  // points at the file.
  CapturedOutput(int fd, const fs::path& to) : fd_(fd), path_(to) {
    std::fflush(nullptr);
    saved_ = ::dup(fd);
    // Truncation matters because the test below reuses the same two paths in each round of its
    // loop; text from the round before would otherwise be searched again.
    const int file = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(file, fd);
    ::close(file);
  }
  // Restores the descriptor and returns what was written to it.
  std::string finish() {
    // Must come before the descriptor is restored: text still in the buffers would otherwise go to
    // the real output and be missing from the capture.
    std::fflush(nullptr);
    ::dup2(saved_, fd_);
    ::close(saved_);
    // Marks the capture as finished, so that the destructor does not restore the descriptor a
    // second time.
    saved_ = -1;
    return readWholeFile(path_).value_or("");
  }
  ~CapturedOutput() {
    // Covers a scope left without finish(), for instance by an exception, after which the rest of
    // the run would still print into the file.
    if (saved_ >= 0) finish();
  }

 private:
  int fd_;
  fs::path path_;
  int saved_ = -1;
};

// At the debug level the client writes lines about every step, but nothing it writes (to its
// log, standard output or standard error) holds the secret or the Authorization header.
TEST_F(LoopbackUploadTest, TheMostVerboseLogHoldsNoSecret) {
  const std::string secret = "Zq8/secret+never-shown";
  const std::string denied =
      "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>";
  // Both outcomes are tried, since a refused upload also writes about its error.
  for (const std::string& reply : {test::httpReply("200 OK"), test::httpReply("403 Forbidden", denied)}) {
    LoopbackServer server(LoopbackServer::Mode::answer, reply);
    const StorageSettings s{"AKIDLOGTEST", secret, "eu-west-1", "riffs", server.endpoint()};
    PutOptions options;
    options.logLevel = LogLevel::debug;
    std::string log;
    options.log = [&](std::string_view line) {
      log += line;
      log += '\n';
    };
    CapturedOutput out(1, dir / "stdout");
    CapturedOutput err(2, dir / "stderr");
    const UploadResult result = putObject(s, file("riff.mid", midiLikeBytes()), "riff.mid", options);
    // Both captures end before the checks below, so that the text of a failing check reaches the
    // real output.
    const std::string written = log + out.finish() + err.finish();
    EXPECT_EQ(result.ok(), reply.starts_with("HTTP/1.1 200"));
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string authorization = LoopbackServer::header(server.requests().front(), "Authorization");
    // The signature is the last field of the header, so what follows the last equals sign is its
    // value: 64 hexadecimal digits for SHA-256.
    const std::string signature = authorization.substr(authorization.rfind('=') + 1);
    // Guards the searches below. An empty signature would be found in any text, and a shortened or
    // overlong one would say nothing about the real one.
    ASSERT_EQ(signature.size(), 64u) << authorization;

    // These three prove that the log really is verbose. Without them the searches for the secret
    // would also succeed on an empty log. The storage class is the default one, as the options do
    // not set it.
    EXPECT_NE(log.find("PUT " + result.address), std::string::npos) << log;
    EXPECT_NE(log.find("x-amz-storage-class: REDUCED_REDUNDANCY"), std::string::npos) << log;
    EXPECT_NE(log.find("< HTTP "), std::string::npos) << log;
    EXPECT_EQ(written.find(secret), std::string::npos) << written;
    EXPECT_EQ(written.find(signature), std::string::npos) << written;
    EXPECT_EQ(written.find("Authorization"), std::string::npos) << written;
    EXPECT_EQ(written.find("AWS4-HMAC-SHA256"), std::string::npos) << written;
  }
}

// An exception from the callback reaches the caller of putObject with its own type; it is not
// turned into an UploadError.
TEST_F(LoopbackUploadTest, AnExceptionFromTheProgressCallbackEndsTheUpload) {
  LoopbackServer server(LoopbackServer::Mode::answer, test::httpReply("200 OK"));
  const StorageSettings s = at(server.endpoint());
  EXPECT_THROW(putObject(s, file("riff.mid", midiLikeBytes()), "riff.mid", {},
                         [](double) { throw std::runtime_error("cancelled"); }),
               std::runtime_error);
}

TEST(S3ErrorBody, CodeAndMessageWithReferencesDecoded) {
  // The line break inside the message comes out as a space, and fields other than the code and the
  // message, such as RequestId, are passed over.
  const auto e = detail::parseErrorBody(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>InvalidArgument</Code>"
      "<Message>a &lt;tag&gt; &amp; &quot;q&quot; "
      "&#39;s&#x27;\nnext</Message><RequestId>1</RequestId></Error>");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, "InvalidArgument");
  EXPECT_EQ(e->message, "a <tag> & \"q\" 's' next");
  // No result in these three cases: no Error element, an empty code, and a code whose closing tag
  // never comes, however long the text is.
  EXPECT_FALSE(detail::parseErrorBody("<html>Bad Gateway</html>").has_value());
  EXPECT_FALSE(detail::parseErrorBody("<Error><Code></Code></Error>").has_value());
  EXPECT_FALSE(detail::parseErrorBody(std::string("<Error><Code>") + std::string(100000, 'x')).has_value());
}

// The text of <Message>: every reference XML defines decoded once, to UTF-8; anything that is not
// one kept as sent; control characters shown as spaces so that the error stays on one line.
TEST(S3ErrorBody, MessageTextDecoded) {
  // Decoding runs once, so "&amp;lt;" becomes "&lt;" and not "<". Seven digits are accepted and
  // eight are kept as sent. Zero, a surrogate such as D800 and anything above 10FFFF are no
  // characters and stay as they are. A carriage return with a line feed gives two spaces, one for
  // each.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"&amp;lt; &amp;#65;", "&lt; &#65;"},
      {"&#65;&#x41;&#X41;&#0000065;", "AAAA"},
      {"&#233;&#xe9;&#x20AC;&#x1F3B8;&#x10FFFF;", "\u00e9\u00e9\u20ac\U0001F3B8\U0010FFFF"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
      {"a\tb\r\nc\x7f|&#10;&#x9;&#127;&#x85;|", "a b  c |    |"},
      {"&amp &nbsp; & &; &#; &#x; &#0; &#xD800; &#x110000; &#12a; &#-1; &#x0x41; &#00000065;",
       "&amp &nbsp; & &; &#; &#x; &#0; &#xD800; &#x110000; &#12a; &#-1; &#x0x41; &#00000065;"},
      {"trailing &#6", "trailing &#6"},
  };
  for (const auto& [text, decoded] : cases) {
    const auto e =
        detail::parseErrorBody("<Error><Code>C</Code><Message>" + std::string(text) + "</Message></Error>");
    ASSERT_TRUE(e) << text;
    EXPECT_EQ(e->message, decoded) << text;
  }
}

// The code keeps at most 128 bytes and the message 512, counted after decoding, and a character
// that does not fit whole is left out rather than cut.
TEST(S3ErrorBody, CodeAndMessageBounded) {
  const auto body = [](const std::string& code, const std::string& message) {
    return "<Error><Code>" + code + "</Code><Message>" + message + "</Message></Error>";
  };
  std::string references;
  // 2400 bytes that decode to 600 characters. A limit applied before decoding would leave 128 of
  // them and not the 512 expected below.
  for (int i = 0; i < 600; ++i) references += "&lt;";
  // The last two rows test the edge with a character of two bytes: after 511 bytes it would need
  // 513 and is dropped, after 510 it ends exactly at 512 and only the x behind it is lost.
  const struct {
    std::string code, message, wantCode, wantMessage;
  } cases[] = {
      {std::string(200, 'c'), std::string(600, 'm'), std::string(128, 'c'), std::string(512, 'm')},
      {std::string(128, 'c'), std::string(512, 'm'), std::string(128, 'c'), std::string(512, 'm')},
      {"C", references, "C", std::string(512, '<')},
      {"C", std::string(511, 'm') + "&#233;", "C", std::string(511, 'm')},
      {"C", std::string(510, 'm') + "&#233;x", "C", std::string(510, 'm') + "\u00e9"},
  };
  for (const auto& c : cases) {
    const auto e = detail::parseErrorBody(body(c.code, c.message));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, c.wantCode);
    EXPECT_EQ(e->message, c.wantMessage) << c.message.size();
  }
}

TEST(ContentType, ByExtension) {
  // Case does not matter, and only a dot in the last part of the name counts: "mid" has none, and
  // the one in "a.mid/readme" belongs to the folder. Both get the general type.
  const std::pair<const char*, const char*> cases[] = {
      {"riff.mid", "audio/midi"},          {"RIFF.MID", "audio/midi"},
      {"a/b.midi", "audio/midi"},          {"page.html", "text/html"},
      {"page.HTM", "text/html"},           {"riff.wav", "application/octet-stream"},
      {"mid", "application/octet-stream"}, {"a.mid/readme", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(contentTypeFor(name), type) << name;
}

}  // namespace
}  // namespace riff::share
