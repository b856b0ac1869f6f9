// Uploads one file to S3-compatible object storage as one signed HTTP PUT. Synchronous, with no
// shared mutable state: call it on a worker thread and queue its callbacks to the event thread.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "share/storage_settings.h"

namespace riff::share {

// How much the client says about an upload: nothing, one line per upload, or a line per step.
// No level writes the secret or the Authorization header.
enum class LogLevel { quiet, info, debug };

// Receives the client's log lines (without a newline), on the thread that uploads.
using LogSink = std::function<void(std::string_view line)>;

// Raised from any thread (at quit, say) to end the uploads that watch it: an upload under way
// ends within a tenth of a second as "Cancelled", and one that starts after the raise ends so at once.
class Cancel {
 public:
  void raise() { raised_.store(true); }
  bool raised() const { return raised_.load(); }

 private:
  std::atomic<bool> raised_{false};
};

// How an upload is made.
struct PutOptions {
  // The x-amz-storage-class header; empty sends none (the bucket's default class).
  std::string storageClass = "REDUCED_REDUNDANCY";
  // How long connecting may take, and the slowest transfer that goes on: a transfer below
  // `lowSpeedLimit` bytes a second for `lowSpeedTime` (a server that stalls) ends as "Timeout".
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::seconds lowSpeedTime{15};
  long lowSpeedLimit = 1;
  // The longest a whole upload takes, however the server answers (slowly, or without end): it
  // ends as "Timeout" then.
  std::chrono::milliseconds deadline{60'000};
  // Watched while the upload runs; none: the upload is never cancelled.
  std::shared_ptr<const Cancel> cancel;
  LogLevel logLevel = LogLevel::quiet;
  LogSink log;
};

// Why an upload failed. `code` is S3's error code from the server's XML answer
// ("SignatureDoesNotMatch", "NoSuchBucket", "AccessDenied", ...), or one of the client's own:
// "CouldNotConnect", "CouldNotResolveHost", "Timeout", "ConnectionLost" (the connection closed
// mid-request), "TlsFailed", "TransferFailed" (another failure of the transfer), "HttpError" (an
// answer other than 2xx without an S3 error body; a redirect is never followed, so a 3xx answer
// is an error too), "AnswerTooLarge" (an answer over 64 KiB, which no S3 answer to a put is),
// "Cancelled", "FileUnreadable", "InvalidObjectName".
struct UploadError {
  std::string code;
  std::string message;
  // The HTTP status of the server's answer; nothing when there was no answer.
  std::optional<int> httpStatus;
};

// "CODE: MESSAGE (HTTP STATUS)", the text to show or log for an error.
std::string describe(const UploadError& error);

// How an upload ended: stored at `address`, or one error.
struct UploadResult {
  std::optional<UploadError> error;
  std::string address;
  bool ok() const { return !error; }
};

// Receives the progress of an upload, rising: the share of the body sent so far takes it from
// 0 to 0.99, and it is 1 once the server has answered that the object is stored (never when
// the upload fails). Called on the thread that uploads. An exception it throws ends the upload and is
// passed on to putObject's caller.
using Progress = std::function<void(double fraction)>;

// Stores `bytes` as `objectName` in the bucket at objectAddress(settings, objectName), with its
// Content-Type by extension, an x-amz-content-sha256 of the body and the options' storage class,
// signed with Signature Version 4. `settings` must be a configured load (loadStorageSettings
// checks them). Only a 2xx answer counts as stored. No retry: every failure ends in one error.
// TLS peers are verified.
UploadResult putObjectBytes(const StorageSettings& settings, std::string_view bytes,
                            std::string_view objectName, const PutOptions& options = {},
                            const Progress& progress = {});

// putObjectBytes with the bytes of `file`, read whole (riffs and pages are small); an unreadable
// file ends as "FileUnreadable".
UploadResult putObject(const StorageSettings& settings, const std::filesystem::path& file,
                       std::string_view objectName, const PutOptions& options = {},
                       const Progress& progress = {});

// The Content-Type for an object name: "audio/midi" for .mid and .midi, "text/html" for
// .html and .htm, "application/octet-stream" otherwise (letter case aside).
std::string contentTypeFor(std::string_view objectName);

}  // namespace riff::share
