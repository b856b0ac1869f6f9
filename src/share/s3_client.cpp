#include "share/s3_client.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <openssl/evp.h>

#include "base/files.h"
#include "share/s3_request.h"

namespace riff::share {

namespace detail {

namespace {

// The most of an answer's body that is kept: S3's error documents are far smaller.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
// The share of the progress that sending the body makes; the rest is the server's answer that
// the object is stored, so that 1 always means stored.
constexpr double kSentShare = 0.99;
// The most of a server's message that goes into an error text.
constexpr std::size_t kMaxMessageBytes = 512;

// curl's global state is set up once per process, by whichever thread uploads first.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// Appends the lines to the list; false when memory runs out (the list keeps what it holds).
bool appendAll(List& list, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return false;
    (void)list.release();
    list.reset(grown);
  }
  return true;
}

// How long the transfer loop waits for the network before it looks at the cancel again.
constexpr int kCancelCheckMs = 100;

// What curl's callbacks see of one transfer.
struct Transfer {
  std::string_view body;
  std::size_t sent = 0;
  std::string answer;
  bool answerTooLarge = false;
  ProgressReport* progress = nullptr;
  const Cancel* cancel = nullptr;
  std::exception_ptr thrown;
};

std::size_t readBody(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = std::min(size * count, t.body.size() - t.sent);
  std::memcpy(buffer, t.body.data() + t.sent, n);
  t.sent += n;
  return n;
}

// Keeps the answer up to kMaxAnswerBytes; a longer one (a server that never stops sending)
// ends the transfer rather than being read on.
std::size_t keepAnswer(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (n > kMaxAnswerBytes - t.answer.size()) {
    t.answerTooLarge = true;
    return 0;
  }
  t.answer.append(data, n);
  return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t upTotal, curl_off_t upNow) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.cancel != nullptr && t.cancel->raised()) return 1;
  if (t.progress == nullptr) return 0;
  try {
    t.progress->sent(upNow, upTotal);
  } catch (...) {
    t.thrown = std::current_exception();
    return 1;
  }
  return 0;
}

struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
using Multi = std::unique_ptr<CURLM, MultiDeleter>;

// Runs the transfer on a multi handle of its own, waking at least every kCancelCheckMs to look
// at the cancel, so that a server that sends nothing cannot hold a cancelled upload for
// curl's own second between progress calls. Returns curl's result, CURLE_ABORTED_BY_CALLBACK for
// a cancel.
CURLcode runTransfer(CURL* easy, const Cancel* cancel) {
  Multi multi(curl_multi_init());
  if (!multi) return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_OK;
  bool ended = false;
  while (!ended) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        result = message->data.result;
        ended = true;
      }
    }
    if (ended) break;
    if (cancel != nullptr && cancel->raised()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (curl_multi_poll(multi.get(), nullptr, 0, kCancelCheckMs, nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  curl_multi_remove_handle(multi.get(), easy);
  return result;
}

std::string_view codeOfCurlError(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT: return "CouldNotConnect";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return "CouldNotResolveHost";
    case CURLE_OPERATION_TIMEDOUT: return "Timeout";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return "ConnectionLost";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return "TlsFailed";
    default: return "TransferFailed";
  }
}

// The text between <tag> and </tag>, or nothing.
std::optional<std::string_view> element(std::string_view xml, std::string_view tag) {
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  const auto start = xml.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  const auto from = start + open.size();
  const auto end = xml.find(close, from);
  if (end == std::string_view::npos) return std::nullopt;
  return xml.substr(from, end - from);
}

// The most digits a character reference is read with: enough for 1114111, the last code point.
constexpr std::size_t kMaxReferenceDigits = 7;

// A character reference read from the start of a text: the code point it stands for and how many
// bytes it takes.
struct Reference {
  char32_t codePoint;
  std::size_t length;
};

// The reference XML defines at the start of `text` ("&amp;" and the other four names, "&#39;",
// "&#x27;"), or nothing when `text` does not start with one, or with one that names no character
// (0, a surrogate, past 0x10FFFF).
std::optional<Reference> readReference(std::string_view text) {
  static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [name, codePoint] : kNamed)
    if (text.starts_with(name)) return Reference{codePoint, name.size()};
  if (!text.starts_with("&#")) return std::nullopt;
  const bool hex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
  const std::string_view digits = text.substr(hex ? 3 : 2, kMaxReferenceDigits + 1);
  std::uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  const auto used = static_cast<std::size_t>(end - digits.data());
  if (error != std::errc{} || used == digits.size() || digits[used] != ';') return std::nullopt;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return Reference{value, (hex ? 3 : 2) + used + 1};
}

// `codePoint` in UTF-8.
std::string utf8(char32_t codePoint) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (codePoint < 0x80) return {byte(codePoint)};
  if (codePoint < 0x800) return {byte(0xC0 | codePoint >> 6), byte(0x80 | (codePoint & 0x3F))};
  if (codePoint < 0x10000)
    return {byte(0xE0 | codePoint >> 12), byte(0x80 | (codePoint >> 6 & 0x3F)),
            byte(0x80 | (codePoint & 0x3F))};
  return {byte(0xF0 | codePoint >> 18), byte(0x80 | (codePoint >> 12 & 0x3F)),
          byte(0x80 | (codePoint >> 6 & 0x3F)), byte(0x80 | (codePoint & 0x3F))};
}

// XML text on one line, at most `limit` bytes and never a character cut short: character
// references decoded to UTF-8, control characters (a referenced one too) shown as spaces, and
// everything else, a malformed reference included, kept as it is.
std::string decodeText(std::string_view text, std::size_t limit) {
  const auto isControl = [](char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::string piece;
    if (const auto reference = text[i] == '&' ? readReference(text.substr(i)) : std::nullopt) {
      piece = isControl(reference->codePoint) ? " " : utf8(reference->codePoint);
      i += reference->length;
    } else {
      // A byte of 0x80 and above belongs to a UTF-8 sequence that is kept as sent.
      const auto byte = static_cast<unsigned char>(text[i++]);
      piece = byte < 0x80 && isControl(byte) ? ' ' : static_cast<char>(byte);
    }
    if (out.size() + piece.size() > limit) break;
    out += piece;
  }
  return out;
}

void log(const PutOptions& options, LogLevel level, const std::string& line) {
  if (options.log && options.logLevel != LogLevel::quiet && level <= options.logLevel) options.log(line);
}

}  // namespace

void ProgressReport::sent(long long now, long long total) {
  if (total <= 0) return;
  report(kSentShare * static_cast<double>(std::min(now, total)) / static_cast<double>(total));
}

void ProgressReport::stored() { report(1.0); }

void ProgressReport::report(double fraction) {
  if (!progress_ || fraction <= reported_) return;
  reported_ = fraction;
  progress_(fraction);
}

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xf];
  }
  return hex;
}

std::vector<std::string> putHeaders(std::string_view body, std::string_view objectName,
                                    const PutOptions& options) {
  std::vector<std::string> headers{"Content-Type: " + contentTypeFor(objectName),
                                   "x-amz-content-sha256: " + sha256Hex(body)};
  if (!options.storageClass.empty()) headers.push_back("x-amz-storage-class: " + options.storageClass);
  return headers;
}

std::optional<UploadError> parseErrorBody(std::string_view body) {
  const auto code = element(body, "Code");
  if (!code || code->empty()) return std::nullopt;
  UploadError error;
  error.code = decodeText(*code, 128);
  if (const auto message = element(body, "Message")) error.message = decodeText(*message, kMaxMessageBytes);
  return error;
}

UploadResult perform(const StorageSettings& settings, const SignedRequest& request, const PutOptions& options,
                     const Progress& progress) {
  initCurlOnce();
  UploadResult result;
  Easy easy(curl_easy_init());
  if (!easy) {
    result.error = UploadError{"TransferFailed", "cannot start a transfer (out of memory)", std::nullopt};
    return result;
  }
  CURL* c = easy.get();
  char curlError[CURL_ERROR_SIZE] = {};
  ProgressReport report(progress);
  Transfer transfer;
  transfer.body = request.body;
  transfer.progress = progress ? &report : nullptr;
  transfer.cancel = options.cancel.get();
  if (transfer.cancel != nullptr && transfer.cancel->raised()) {
    result.error = UploadError{"Cancelled", "the upload was cancelled", std::nullopt};
    return result;
  }

  List headers, connectTo;
  if (!appendAll(headers, request.headers) || !appendAll(connectTo, request.connectTo)) {
    result.error = UploadError{"TransferFailed", "cannot build the request (out of memory)", std::nullopt};
    return result;
  }
  const std::string scope = "aws:amz:" + settings.region + ":s3";

  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curlError);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (connectTo) curl_easy_setopt(c, CURLOPT_CONNECT_TO, connectTo.get());
  // curl's own Signature Version 4 signer, with the key as user name and password (kept apart,
  // so a colon in the secret stays in the secret).
  curl_easy_setopt(c, CURLOPT_AWS_SIGV4, scope.c_str());
  curl_easy_setopt(c, CURLOPT_USERNAME, settings.accessKey.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, settings.secret.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedLimit);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(options.lowSpeedTime.count())));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(options.deadline.count())));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keepAnswer);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  if (transfer.progress != nullptr || transfer.cancel != nullptr) {
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  }
  if (request.method == "PUT") {
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(c, CURLOPT_READDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else if (request.method != "GET") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  log(options, LogLevel::debug,
      request.method + " " + request.url + " (" + std::to_string(request.body.size()) + " bytes)");
  for (const auto& h : request.headers) log(options, LogLevel::debug, "> " + h);

  const CURLcode code = runTransfer(c, transfer.cancel);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (transfer.thrown) std::rethrow_exception(transfer.thrown);

  if (code == CURLE_ABORTED_BY_CALLBACK && transfer.cancel != nullptr && transfer.cancel->raised()) {
    result.error = UploadError{"Cancelled", "the upload was cancelled", std::nullopt};
  } else if (code == CURLE_WRITE_ERROR && transfer.answerTooLarge) {
    result.error = UploadError{"AnswerTooLarge", "the server's answer is longer than 64 KiB",
                               status > 0 ? std::optional<int>(static_cast<int>(status)) : std::nullopt};
  } else if (code != CURLE_OK) {
    UploadError error{std::string(codeOfCurlError(code)),
                      curlError[0] != '\0' ? curlError : curl_easy_strerror(code), std::nullopt};
    if (status > 0) error.httpStatus = static_cast<int>(status);
    result.error = std::move(error);
  } else if (status < 200 || status > 299) {
    log(options, LogLevel::debug, "< HTTP " + std::to_string(status));
    UploadError error =
        parseErrorBody(transfer.answer)
            .value_or(UploadError{"HttpError", "the server answered without an S3 error", std::nullopt});
    error.httpStatus = static_cast<int>(status);
    result.error = std::move(error);
  } else {
    log(options, LogLevel::debug, "< HTTP " + std::to_string(status));
    report.stored();
  }
  return result;
}

}  // namespace detail

std::string describe(const UploadError& error) {
  std::string text = error.code;
  if (!error.message.empty()) text += ": " + error.message;
  if (error.httpStatus) text += " (HTTP " + std::to_string(*error.httpStatus) + ")";
  return text;
}

std::string contentTypeFor(std::string_view objectName) {
  const auto dot = objectName.rfind('.');
  const auto slash = objectName.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
    return "application/octet-stream";
  std::string extension(objectName.substr(dot + 1));
  for (char& ch : extension)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  if (extension == "mid" || extension == "midi") return "audio/midi";
  if (extension == "html" || extension == "htm") return "text/html";
  return "application/octet-stream";
}

UploadResult putObjectBytes(const StorageSettings& settings, std::string_view bytes,
                            std::string_view objectName, const PutOptions& options,
                            const Progress& progress) {
  UploadResult result;
  result.address = objectAddress(settings, objectName);
  const auto fail = [&](UploadError error) {
    detail::log(options, LogLevel::info, "upload to " + result.address + " failed: " + describe(error));
    result.error = std::move(error);
    return result;
  };
  // S3 takes keys of 1 to 1024 bytes; one that begins with "/" or holds "." or ".." as a path
  // part would not be the object a page links to once a browser tidies the address.
  bool badPart = objectName.empty() || objectName.size() > 1024 || objectName.front() == '/';
  for (std::size_t from = 0; !badPart && from <= objectName.size();) {
    const auto to = std::min(objectName.find('/', from), objectName.size());
    const std::string_view part = objectName.substr(from, to - from);
    badPart = part == "." || part == "..";
    from = to + 1;
  }
  for (char ch : objectName) badPart = badPart || static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f;
  if (badPart)
    return fail({"InvalidObjectName",
                 "an object name is 1 to 1024 bytes without control characters, not beginning with \"/\" and "
                 "without \".\" or \"..\" parts",
                 std::nullopt});

  detail::SignedRequest request{
      "PUT", result.address, std::string(bytes), detail::putHeaders(bytes, objectName, options), {}};
  UploadResult sent = detail::perform(settings, request, options, progress);
  if (sent.error) return fail(std::move(*sent.error));
  detail::log(options, LogLevel::info,
              "uploaded " + result.address + " (" + std::to_string(bytes.size()) + " bytes)");
  return result;
}

UploadResult putObject(const StorageSettings& settings, const std::filesystem::path& file,
                       std::string_view objectName, const PutOptions& options, const Progress& progress) {
  const auto bytes = readWholeFile(file);
  if (!bytes) {
    UploadResult result;
    result.address = objectAddress(settings, objectName);
    result.error = UploadError{"FileUnreadable", "cannot read " + file.string(), std::nullopt};
    detail::log(options, LogLevel::info,
                "upload to " + result.address + " failed: " + describe(*result.error));
    return result;
  }
  return putObjectBytes(settings, *bytes, objectName, options, progress);
}

}  // namespace riff::share
