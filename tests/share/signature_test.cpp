// The request the client signs, checked against the published Signature Version 4 examples for
// S3 (PutObject and GetObject on examplebucket): the request goes to a loopback server that
// records it, and the Authorization header curl's signer made must be the published one.
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "share/loopback_server.h"
#include "share/s3_request.h"
#include "share/storage_settings.h"

namespace riff::share {
namespace {

using test::LoopbackServer;

const StorageSettings kExample{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
                               "us-east-1", "examplebucket", ""};
constexpr const char* kHost = "examplebucket.s3.amazonaws.com";

// The request as the loopback server received it; the examples use virtual-hosted addresses,
// so the request for examplebucket's host is sent to the server with CURLOPT_CONNECT_TO.
std::string sendExample(const std::string& method, const std::string& path, const std::string& body,
                        std::vector<std::string> headers) {
  LoopbackServer server(LoopbackServer::Mode::answer, test::httpReply("200 OK"));
  detail::SignedRequest request{method,
                                std::string("http://") + kHost + path,
                                body,
                                std::move(headers),
                                {std::string(kHost) + ":80:127.0.0.1:" + std::to_string(server.port())}};
  const UploadResult result = detail::perform(kExample, request, PutOptions{}, {});
  EXPECT_TRUE(result.ok()) << (result.error ? describe(*result.error) : "");
  const auto requests = server.requests();
  EXPECT_EQ(requests.size(), 1u);
  return requests.empty() ? std::string() : requests.front();
}

TEST(Signature, PutObjectExampleWithTheClientsHeaders) {
  const std::string body = "Welcome to Amazon S3.";
  const std::string object = "test$file.text";
  // The object's path as the client encodes it, from its public address.
  const std::string address = objectAddress(kExample, object);
  const std::string path =
      address.substr(address.find("/examplebucket/") + std::string("/examplebucket").size());
  ASSERT_EQ(path, "/test%24file.text");

  // The client's own header set, less the Content-Type (the example sends none), with the
  // example's Date and signing time.
  PutOptions options;
  ASSERT_EQ(options.storageClass, "REDUCED_REDUNDANCY");
  std::vector<std::string> headers{"Date: Fri, 24 May 2013 00:00:00 GMT", "x-amz-date: 20130524T000000Z"};
  for (const auto& h : detail::putHeaders(body, object, options))
    if (!h.starts_with("Content-Type:")) headers.push_back(h);
  ASSERT_EQ(headers.size(), 4u);

  const std::string request = sendExample("PUT", path, body, headers);
  EXPECT_TRUE(request.starts_with("PUT /test%24file.text HTTP/1.1\r\n")) << request;
  EXPECT_EQ(LoopbackServer::header(request, "x-amz-content-sha256"),
            "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072");
  EXPECT_EQ(LoopbackServer::header(request, "Authorization"),
            "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
            "SignedHeaders=date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class, "
            "Signature=98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");
  EXPECT_TRUE(request.ends_with("\r\n\r\n" + body)) << request;
}

TEST(Signature, GetObjectExample) {
  const std::string request = sendExample(
      "GET", "/test.txt", "",
      {"Range: bytes=0-9", "x-amz-content-sha256: " + detail::sha256Hex(""), "x-amz-date: 20130524T000000Z"});
  EXPECT_TRUE(request.starts_with("GET /test.txt HTTP/1.1\r\n")) << request;
  EXPECT_EQ(LoopbackServer::header(request, "Authorization"),
            "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
            "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
            "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

// putObject's own request: what it signs, and that curl dates it (one x-amz-date, no secret).
TEST(Signature, PutObjectSignsItsHeadersAndTheDate) {
  LoopbackServer server(LoopbackServer::Mode::answer, test::httpReply("200 OK"));
  StorageSettings settings = kExample;
  settings.endpoint = server.endpoint();
  const std::string body(2000, 'x');
  const auto file =
      std::filesystem::temp_directory_path() / ("riff-signature-" + std::to_string(::getpid()) + ".mid");
  ASSERT_TRUE(writeWholeFile(file, body));
  const UploadResult result = putObject(settings, file, "riffs/one.mid");
  std::filesystem::remove(file);
  ASSERT_TRUE(result.ok()) << describe(*result.error);
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests().front();
  EXPECT_TRUE(request.starts_with("PUT /examplebucket/riffs/one.mid HTTP/1.1\r\n")) << request;
  const std::string authorization = LoopbackServer::header(request, "Authorization");
  EXPECT_TRUE(authorization.starts_with("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/"))
      << authorization;
  EXPECT_NE(authorization.find(
                "/us-east-1/s3/aws4_request, "
                "SignedHeaders=content-type;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class, "
                "Signature="),
            std::string::npos)
      << authorization;
  EXPECT_EQ(LoopbackServer::header(request, "Content-Type"), "audio/midi");
  EXPECT_EQ(LoopbackServer::header(request, "x-amz-content-sha256"), detail::sha256Hex(body));
  EXPECT_EQ(request.find("x-amz-date:"), request.rfind("x-amz-date:")) << "one x-amz-date header";
  EXPECT_EQ(request.find(kExample.secret), std::string::npos);
}

}  // namespace
}  // namespace riff::share
