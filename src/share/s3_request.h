// The parts of the object-storage client below putObject: one signed request and what its
// answer means. Used by s3_client.cpp and by the tests that check the signature and the
// parsing of error answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "share/s3_client.h"

namespace riff::share::detail {

// The SHA-256 of `bytes` as 64 lowercase hex digits.
std::string sha256Hex(std::string_view bytes);

// One request for curl's Signature Version 4 signer. The signer signs the host, every header
// listed here and its own x-amz-date (it takes the time from an x-amz-date given here), with
// the URL's path as it stands: the path must already be percent-encoded as S3 encodes it.
struct SignedRequest {
  std::string method;  // "PUT" sends `body`; "GET" and others send none
  std::string url;
  std::string body;
  std::vector<std::string> headers;  // "Name: value"
  // curl's CURLOPT_CONNECT_TO entries ("HOST:PORT:CONNECT-HOST:CONNECT-PORT"), so that a test
  // can send a request for a named host to loopback.
  std::vector<std::string> connectTo;
};

// The headers putObject signs besides the host and the date: Content-Type, x-amz-content-sha256
// and, when the options name one, x-amz-storage-class.
std::vector<std::string> putHeaders(std::string_view body, std::string_view objectName,
                                    const PutOptions& options);

// Sends the request signed with `settings`' key for their region, and turns the answer into a
// result (its address is left empty). Never throws for a failed transfer; passes on what the
// progress callback throws.
UploadResult perform(const StorageSettings& settings, const SignedRequest& request, const PutOptions& options,
                     const Progress& progress);

// What the caller of an upload hears of its progress, from curl's counts of the body sent:
// the share sent times 0.99 while the body goes, then 1 once the server has answered that the
// object is stored; each fraction above the last one reported, never the same or a smaller one
// again (curl repeats its counts while it waits).
class ProgressReport {
 public:
  explicit ProgressReport(const Progress& progress) : progress_(progress) {}
  // curl's count of the body's bytes sent so far, of `total` (0 while curl does not know yet).
  void sent(long long now, long long total);
  // The server has answered that the object is stored.
  void stored();

 private:
  void report(double fraction);
  const Progress& progress_;
  double reported_ = -1.0;
};

// S3's error code and message from an XML error answer ("<Error><Code>..</Code><Message>..
// </Message>..</Error>"), with XML's character references decoded to UTF-8 and control characters
// shown as spaces, the code at most 128 bytes and the message 512; nothing when the body has no
// code.
std::optional<UploadError> parseErrorBody(std::string_view body);

}  // namespace riff::share::detail
