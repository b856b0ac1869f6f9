// The S3-compatible test server (tests/s3/server.js under Node) as a child process on a free
// loopback port, with one bucket, stopped and reaped when the object goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace riff::test {

class S3rverProcess {
 public:
  // The access key and secret the server accepts.
  static constexpr const char* kAccessKey = "S3RVER";
  static constexpr const char* kSecret = "S3RVER";
  // Where the build installs the server package, and the script that starts it.
  static constexpr const char* kModules = RIFF_S3RVER_DIR;
  static constexpr const char* kScript = RIFF_S3_SERVER_JS;

  // Why the server cannot be started here (no Node, the package not installed), or nothing.
  // The test is then skipped with this text.
  static std::optional<std::string> unavailable() {
    if (std::system("command -v node >/dev/null 2>&1") != 0) return "node is not on PATH";
    if (!std::filesystem::exists(std::filesystem::path(kModules) / "node_modules" / "@20minutes" / "s3rver"))
      return std::string("the S3 test server is not installed in ") + kModules +
             " (its fixture runs npm ci there: run the tests through ctest)";
    return std::nullopt;
  }

  // Starts the server keeping its objects in `storage`, with `bucket` created. Throws when it
  // does not say its port within 30 seconds.
  S3rverProcess(const std::filesystem::path& storage, const std::string& bucket) : storage_(storage) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      throw std::runtime_error("pipe failed");
    }
    const std::string modules = kModules;
    const std::string script = kScript;
    const std::string dir = storage.string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execlp("node", "node", script.c_str(), modules.c_str(), dir.c_str(), bucket.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    if (pid_ < 0) {
      ::close(out[0]);
      ::close(stdin_);
      throw std::runtime_error("fork failed");
    }
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c[64];
      const ssize_t n = ::read(out[0], c, sizeof c);
      if (n <= 0) break;
      line.append(c, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) {
      stop();
      throw std::runtime_error("the S3 test server did not start (it said \"" + line + "\")");
    }
  }

  ~S3rverProcess() { stop(); }
  S3rverProcess(const S3rverProcess&) = delete;
  S3rverProcess& operator=(const S3rverProcess&) = delete;

  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::filesystem::path& storage() const { return storage_; }

 private:
  // Closing its standard input stops the server; SIGTERM and then SIGKILL if it lingers.
  void stop() {
    if (pid_ <= 0) return;
    ::close(stdin_);
    for (int signal : {0, SIGTERM, SIGKILL}) {
      if (signal != 0) ::kill(pid_, signal);
      for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::filesystem::path storage_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

}  // namespace riff::test
