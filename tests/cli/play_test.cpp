// riffgen play: the light's schedule on a virtual clock, the lit tab, and a real run on a
// terminal that Ctrl+C stops with the terminal restored.
#include "cli/play.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "generator/generator.h"

namespace riff::cli {
namespace {

Riff riffOf(std::vector<NoteEvent> events, int tempo) {
  Riff r;
  r.events = std::move(events);
  r.tempo = tempo;
  return r;
}

TEST(PlayLight, LightsEveryEventAtItsStartOverBothPassesAndThenNothing) {
  // Four events over two beats at 120 (500 ms a beat), as a tiny riff: at 0, 250, 375 and 500 ms.
  const Riff r = riffOf({{64, 50}, {66, 25}, {67, 25}, {kRest, 100}}, 120);
  const struct {
    int tempo, loops;
    double lead;
    std::vector<double> times;
  } cases[] = {
      {120, 1, 0, {0, 250, 375, 500, 1000, 1250, 1375, 1500, 2000}},
      {120, 1, 2000, {2000, 2250, 2375, 2500, 3000, 3250, 3375, 3500, 4000}},        // after a bar of clicks
      {84, 1, 0, {0, 357.1, 535.7, 714.3, 1428.6, 1785.7, 1964.3, 2142.9, 2857.1}},  // 120 at 70 %
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tempo);
    const std::vector<LightStep> steps = lightSchedule(r, c.tempo, c.loops, c.lead);
    ASSERT_EQ(steps.size(), c.times.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_NEAR(steps[i].ms, c.times[i], 0.1) << i;
      EXPECT_EQ(steps[i].event, i + 1 < steps.size() ? static_cast<int>(i % 4) : -1) << i;
    }
  }
  EXPECT_EQ(playingTempo(180, 70), 126);
  EXPECT_EQ(playingTempo(120, 50), 60);
  // A whole generated riff ends after its sixteen beats, twice.
  Random rng(5);
  Generator g(rng);
  const Riff whole = g.createNotes(Sliders{}, 2);
  EXPECT_NEAR(lightSchedule(whole, whole.tempo, 1, 0).back().ms, 2 * 16 * 60000.0 / whole.tempo, 1e-6);
}

TEST(PlayLight, TheLitEventsCellsAreInReverseVideoOnEveryLine) {
  const Riff r = riffOf({{64, 100}, {66, 100}, {67, 100}, {69, 100}}, 120);
  const auto tab = asciiTab(r);
  const std::vector<int> columns = asciiTabColumns(r);
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_EQ(columns[0], 1);
  const auto lit = litTab(tab, columns, 2);
  for (int l = 0; l < kTabLines; ++l) {
    const std::string& plain = tab[static_cast<std::size_t>(l)];
    const auto c = static_cast<std::size_t>(columns[2]);
    EXPECT_EQ(lit[static_cast<std::size_t>(l)],
              plain.substr(0, c) + "\x1b[7m" + plain.substr(c, 2) + "\x1b[0m" + plain.substr(c + 2));
  }
  // Each event's number stands at its column on one of the string lines, and nothing else does.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    int numbers = 0;
    for (int l = 0; l < kTabLines - 1; ++l)
      numbers += tab[static_cast<std::size_t>(l)].substr(static_cast<std::size_t>(columns[i]), 2) != "--";
    EXPECT_EQ(numbers, 1) << "event " << i;
  }
  EXPECT_EQ(litTab(tab, columns, -1), tab);
}

// Runs riffgen play on a pseudo-terminal with SDL's silent audio driver.
struct TerminalRun {
  int status = -1;
  std::string output;
  double seconds = 0;
};

TerminalRun runOnTerminal(const std::vector<std::string>& args, int interruptAfterMs,
                          const char* audioDriver = "dummy") {
  TerminalRun run;
  int master = -1;
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::setenv("SDL_AUDIODRIVER", audioDriver, 1);
    std::vector<char*> argv;
    std::string program = RIFFGEN_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (pid < 0) return run;
  bool sent = false;
  while (true) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      run.output.append(buf, static_cast<std::size_t>(n));
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (!sent && interruptAfterMs >= 0 && ms > interruptAfterMs) {
      ::kill(pid, SIGINT);
      sent = true;
    }
    if (ms > 60000) {
      ::kill(pid, SIGKILL);
      break;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return run;
}

TEST(PlayOnATerminal, CtrlCStopsAtOnceAndRestoresTheTerminal) {
  const TerminalRun run = runOnTerminal({"play", "--seed", "3", "--samples", RIFF_TEST_SAMPLES}, 1500);
  EXPECT_EQ(run.status, 130) << run.output;
  EXPECT_LT(run.seconds, 5);  // the riff lasts 16 s at 120, twice
  EXPECT_NE(run.output.find(kHideCursor), std::string::npos);
  EXPECT_NE(run.output.find("\x1b[7m"), std::string::npos);  // something was lit
  // The last thing written puts the terminal back: attributes reset, the cursor shown.
  const std::string restore = kRestoreTerminal;
  ASSERT_GE(run.output.size(), restore.size());
  EXPECT_EQ(run.output.substr(run.output.size() - restore.size()), restore);
}

TEST(PlayOnATerminal, NoSoundDeviceIsOneLineAndStatusOne) {
  const TerminalRun run =
      runOnTerminal({"play", "--seed", "3", "--samples", RIFF_TEST_SAMPLES}, -1, "no-such-driver");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("riffgen: no sound device: "), std::string::npos) << run.output;
  EXPECT_LT(run.seconds, 10);
}

}  // namespace
}  // namespace riff::cli
