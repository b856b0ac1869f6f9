// riffgen play: the light's schedule, the count-in, the tab laid out for a terminal's width,
// playback on a virtual clock, and real runs on a pseudo-terminal: stopped by signals, resized,
// and without a sound device.
#include "cli/play.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/headless.h"
#include "generator/generator.h"
#include "generator/riff_code.h"
#include "generator/tuning.h"
#include "render/practice_take.h"
#include "render/sample_set.h"
#include "render/wav.h"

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
  const TabText tab = asciiTab(r, eStandard());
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

TEST(PlayTempo, TheSpeedScalesTheTempoRoundedToTheNearestWholeBeat) {
  const struct {
    int tempo, speed, played;
  } cases[] = {
      {120, 99, 119},                                              // 118.8
      {180, 51, 92},                                               // 91.8
      {120, 67, 80},                                               // 80.4
      {150, 51, 77},                                               // 76.5: a half goes up
      {180, 70, 126}, {120, 50, 60}, {180, 100, 180}, {1, 50, 1},  // never below one beat a minute
  };
  for (const auto& c : cases)
    EXPECT_EQ(playingTempo(c.tempo, c.speed), c.played) << c.tempo << " at " << c.speed << " %";
}

// Where each click of a count-in starts: a sample after at least 10 ms of silence.
std::vector<std::size_t> clickStarts(const std::vector<std::int16_t>& samples) {
  std::vector<std::size_t> starts;
  std::size_t silent = kSampleRate;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] != 0 && silent >= kSampleRate / 100) starts.push_back(i);
    silent = samples[i] == 0 ? silent + 1 : 0;
  }
  return starts;
}

TEST(PlayCountIn, IsOneBarOfFourBeatsWithAClickOnEach) {
  const struct {
    int tempo;
    double barMs;
  } cases[] = {{120, 2000}, {180, 1333.33}, {84, 2857.14}, {60, 4000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tempo);
    EXPECT_NEAR(countInMs(c.tempo), c.barMs, 0.01);
    const std::vector<std::int16_t> samples = countInClicks(c.tempo);
    EXPECT_NEAR(static_cast<double>(samples.size()) * 1000.0 / kSampleRate, c.barMs, 0.1);
    const std::size_t beat = static_cast<std::size_t>(kSampleRate * 60 / c.tempo);
    const std::vector<std::size_t> starts = clickStarts(samples);
    ASSERT_EQ(starts.size(), 4u);
    for (std::size_t b = 0; b < starts.size(); ++b) {
      EXPECT_GE(starts[b], b * beat) << b;
      EXPECT_LE(starts[b], b * beat + 5) << b;
    }
  }
}

Riff quarters(int bars, int tempo) {
  return riffOf(std::vector<NoteEvent>(static_cast<std::size_t>(bars * kBeatsPerBar), NoteEvent{64, 100}),
                tempo);
}

TEST(PlayWrap, RowsHoldWholeBarsNoWiderThanTheTerminal) {
  // Four bars of quarter notes: a bar line, then 32 characters a bar; 133 characters in all.
  const Riff r = quarters(4, 120);
  const TabText tab = asciiTab(r, eStandard());
  const std::vector<int> columns = asciiTabColumns(r);
  ASSERT_EQ(tab[0].size(), 133u);
  const struct {
    int width;
    std::vector<TabRow> rows;
  } cases[] = {
      {0, {{0, 133}}},
      {133, {{0, 133}}},
      {200, {{0, 133}}},
      {132, {{0, 100}, {99, 133}}},
      {100, {{0, 100}, {99, 133}}},
      {80, {{0, 67}, {66, 133}}},
      {67, {{0, 67}, {66, 133}}},
      {60, {{0, 34}, {33, 67}, {66, 100}, {99, 133}}},
      {34, {{0, 34}, {33, 67}, {66, 100}, {99, 133}}},
      // Narrower than a bar: cut before an event, so that no number is split.
      {20, {{0, 17}, {17, 34}, {33, 50}, {50, 67}, {66, 83}, {83, 100}, {99, 116}, {116, 133}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(wrapTab(tab, columns, c.width), c.rows);
  }
  // Far narrower than a bar: rows follow each other (sharing a bar line that closes one), no
  // row is a bar line alone, and every event's cells stand whole in one row.
  for (const int width : {5, 12, 20}) {
    SCOPED_TRACE(width);
    const std::vector<TabRow> rows = wrapTab(tab, columns, width);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().from, 0);
    EXPECT_EQ(rows.back().to, 133);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_LE(rows[i].to - rows[i].from, width) << i;
      EXPECT_FALSE(rows[i].to - rows[i].from == 1 && tab[0][static_cast<std::size_t>(rows[i].from)] == '|')
          << i;
      if (i > 0) {
        const bool sharesBarLine = tab[0][static_cast<std::size_t>(rows[i - 1].to - 1)] == '|';
        EXPECT_EQ(rows[i].from, rows[i - 1].to - (sharesBarLine ? 1 : 0)) << i;
      }
    }
    for (const int column : columns) {
      EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                              [&](const TabRow& row) { return row.from <= column && column + 2 <= row.to; }),
                1)
          << "the event at " << column;
    }
  }
  // A generated riff, whose bars are as wide as their figures make them: every row fits, rows
  // of whole bars begin and end on a bar line, and every event's cells stand whole in one row.
  Random rng(3);
  Generator g(rng);
  const Riff riff = g.createNotes(Sliders{}, 1);
  const TabText real = asciiTab(riff, eStandard());
  const std::vector<int> realColumns = asciiTabColumns(riff);
  for (const int width : {40, 60, 80, 100}) {
    SCOPED_TRACE(width);
    const std::vector<TabRow> rows = wrapTab(real, realColumns, width);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().from, 0);
    EXPECT_EQ(rows.back().to, static_cast<int>(real[0].size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_LE(rows[i].to - rows[i].from, width) << i;
      EXPECT_EQ(real[0][static_cast<std::size_t>(rows[i].from)], '|') << i;
      EXPECT_EQ(real[0][static_cast<std::size_t>(rows[i].to - 1)], '|') << i;
      if (i > 0) {
        EXPECT_EQ(rows[i].from, rows[i - 1].to - 1) << i;
      }
    }
    for (const int column : realColumns) {
      EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                              [&](const TabRow& row) { return row.from <= column && column + 2 <= row.to; }),
                1)
          << "the event at " << column;
    }
  }
}

TEST(PlayWrap, TheScreenShowsTheRowsThatFitAndThePageOfTheLitEvent) {
  const Riff r = quarters(4, 120);
  const TabText tab = asciiTab(r, eStandard());
  const std::vector<int> columns = asciiTabColumns(r);
  auto piece = [&](int line, int from, int to) {
    return tab[static_cast<std::size_t>(line)].substr(static_cast<std::size_t>(from),
                                                      static_cast<std::size_t>(to - from));
  };
  // At 80 columns: two rows of two bars, a blank line between.
  const std::vector<std::string> plain = tabScreen(tab, columns, {80, 30}, -1);
  ASSERT_EQ(plain.size(), 15u);
  for (int l = 0; l < kTabLines; ++l) {
    EXPECT_EQ(plain[static_cast<std::size_t>(l)], piece(l, 0, 67));
    EXPECT_EQ(plain[static_cast<std::size_t>(l + 8)], piece(l, 66, 133));
  }
  EXPECT_EQ(plain[7], "");
  // Event 5 (the second bar's second beat) is lit in the first row; event 13 in the second,
  // at its column less the row's start.
  const struct {
    int event;
    std::size_t line;
    int at;
  } lit[] = {{5, 0, columns[5]}, {13, 8, columns[13] - 66}};
  for (const auto& c : lit) {
    SCOPED_TRACE(c.event);
    const std::vector<std::string> lines = tabScreen(tab, columns, {80, 30}, c.event);
    ASSERT_EQ(lines.size(), 15u);
    for (std::size_t l = 0; l < lines.size(); ++l) {
      const bool inRow = l >= c.line && l < c.line + kTabLines;
      EXPECT_EQ(lines[l].find("\x1b[7m") != std::string::npos, inRow) << l;
      if (inRow) {
        EXPECT_EQ(lines[l].find("\x1b[7m"), static_cast<std::size_t>(c.at)) << l;
      }
    }
  }
  // At 40 columns, a bar a row: 31 lines. On 20 rows two rows fit above the last line, on 12
  // one; the page shown is the one that holds the lit event (the first when nothing is lit).
  const struct {
    TerminalSize size;
    int event;
    std::size_t lines;
    int firstBar;
  } pages[] = {
      {{40, 0}, 15, 31, 0}, {{40, 32}, 15, 31, 0}, {{40, 31}, 15, 7, 3},  {{40, 20}, -1, 15, 0},
      {{40, 20}, 7, 15, 0}, {{40, 20}, 8, 15, 2},  {{40, 20}, 15, 15, 2}, {{40, 12}, 5, 7, 1},
      {{40, 3}, 15, 7, 3},  // too low for a row: one all the same
  };
  for (const auto& c : pages) {
    SCOPED_TRACE(testing::Message() << c.size.rows << " rows, event " << c.event);
    const std::vector<std::string> lines = tabScreen(tab, columns, c.size, c.event);
    ASSERT_EQ(lines.size(), c.lines);
    const std::string first = lines[0].substr(0, lines[0].find('\x1b'));
    EXPECT_EQ(first, piece(0, 33 * c.firstBar, 33 * c.firstBar + 34).substr(0, first.size()));
  }
}

// The virtual host's time as a clock, for the recording audio: its loop plays in that time.
struct HostClock final : engine::Clock {
  explicit HostClock(const double& now) : now_(now) {}
  double nowMs() const override { return now_; }
  const double& now_;
};

// Time that moves only when playback pauses; a signal and a resize at given times.
struct VirtualHost final : PlayerHost {
  double now = 0;
  double signalAt = -1;
  int signal = 0;
  double resizeAt = -1;
  TerminalSize newSize;
  const std::ostringstream* out = nullptr;  // where playback draws, to note how far it was at the resize
  std::size_t outputAtResize = 0;
  double nowMs() override { return now; }
  void pause(double ms) override {
    EXPECT_GT(ms, 0);
    EXPECT_LE(ms, 2);  // short, so that a signal is seen at once
    now += ms;
  }
  int stopSignal() override { return signalAt >= 0 && now >= signalAt ? signal : 0; }
  std::optional<TerminalSize> resized() override {
    if (resizeAt < 0 || now < resizeAt) return std::nullopt;
    resizeAt = -1;
    if (out != nullptr) outputAtResize = out->str().size();
    return newSize;
  }
};

// The frames of a terminal run: each ends by clearing what is below it.
std::vector<std::string> framesOf(const std::string& output) {
  std::vector<std::string> frames;
  std::size_t from = 0;
  for (std::size_t end; (end = output.find("\r\x1b[J", from)) != std::string::npos; from = end + 4)
    frames.push_back(output.substr(from, end - from));
  return frames;
}

// The characters a frame shows on each line, escape sequences left out.
std::vector<std::string> shownLines(const std::string& frame) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (frame[i] == '\x1b' && i + 1 < frame.size() && frame[i + 1] == '[') {
      i += 2;
      while (i < frame.size() && (frame[i] < '@' || frame[i] > '~')) ++i;
    } else if (frame[i] == '\n') {
      lines.emplace_back();
    } else if (frame[i] != '\r') {
      lines.back() += frame[i];
    }
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

// An output that notes the host's time of every frame it is handed (the tab flushes each one).
struct TimedFrames final : std::stringbuf {
  explicit TimedFrames(const double& now) : now_(now) {}
  int sync() override {
    frames.push_back({now_, str()});
    str("");
    return 0;
  }
  std::vector<std::pair<double, std::string>> frames;
  const double& now_;
};

// The event a frame lights, by the column of its reverse video on the first line; -1 for none.
int litEventOf(const std::string& frame, const std::vector<int>& columns) {
  const std::size_t line = frame.find("\r\x1b[K");
  const std::size_t lit = frame.find("\x1b[7m", line);
  if (line == std::string::npos || lit == std::string::npos || lit > frame.find('\n', line)) return -1;
  const auto column = static_cast<int>(lit - line - 4);
  const auto it = std::find(columns.begin(), columns.end(), column);
  return it == columns.end() ? -2 : static_cast<int>(it - columns.begin());
}

// The riff's two passes at `tempo` as silent stereo frames: as long as the set's or the
// instrument's.
std::vector<std::int16_t> silentPasses(const Riff& riff, int tempo) {
  return std::vector<std::int16_t>(
      static_cast<std::size_t>(2 * passLight(riff, tempo).back().sample) * kChannels, 0);
}

// Mono samples as stereo frames, the same in both sides.
std::vector<std::int16_t> bothSides(const std::vector<std::int16_t>& mono) {
  std::vector<std::int16_t> frames;
  frames.reserve(2 * mono.size());
  for (const std::int16_t v : mono) frames.insert(frames.end(), {v, v});
  return frames;
}

std::vector<std::int16_t> joined(std::vector<std::int16_t> first, const std::vector<std::int16_t>& then,
                                 int times) {
  for (int i = 0; i < times; ++i) first.insert(first.end(), then.begin(), then.end());
  return first;
}

TEST(PlayTake, HoldsTheCountInThenTheTwoPassesForEveryPlayThatFits) {
  const std::vector<std::int16_t> passes = {1, -2, 3, -4, 5, -6};  // three frames
  const struct {
    int tempo;
    bool countIn;
    int loops, held;
  } cases[] = {
      {120, false, 1, 1}, {120, true, 1, 1}, {180, true, 3, 3}, {84, false, 2, 2}, {120, true, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tempo << " bpm, " << c.loops << " plays, count-in " << c.countIn);
    const std::vector<std::int16_t> clicks = c.countIn ? countInClicks(c.tempo) : std::vector<std::int16_t>{};
    const PlayTake take = playTake(passes, c.tempo, c.countIn, c.loops);
    EXPECT_EQ(take.riffFrom, static_cast<std::int64_t>(clicks.size())) << "frames";
    EXPECT_EQ(take.held, c.held);
    // The count-in's clicks in both sides, then the passes' frames as they are.
    EXPECT_EQ(take.samples, joined(bothSides(clicks), passes, c.held));
  }
  // Plays past kLongestTake are not held: the two passes once, to loop.
  const std::vector<std::int16_t> minute(60 * kSampleRate * kChannels, 7);
  EXPECT_EQ(playTake(minute, 120, false, 10).held, 10);  // ten minutes exactly
  EXPECT_EQ(playTake(minute, 120, true, 10).held, 1);    // and a bar more
  EXPECT_EQ(playTake(minute, 120, true, 9).held, 9);
}

TEST(PlayRun, OneSoundHoldsTheCountInAndThePlaysAndTheLightFollowsItOnTheGrid) {
  // Four beats of events, so two passes last eight beats.
  const Riff r = riffOf({{64, 100}, {66, 100}, {67, 100}, {69, 100}}, 120);
  const std::vector<int> columns = asciiTabColumns(r);
  const struct {
    int tempo, loops;
    bool countIn;
  } cases[] = {{120, 1, true}, {180, 1, true}, {84, 1, true}, {120, 2, true}, {120, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tempo << " bpm, " << c.loops << " plays, count-in " << c.countIn);
    VirtualHost host;
    HostClock clock(host.now);
    engine::RecordingAudio audio(&clock);
    TimedFrames frames(host.now);
    std::ostream out(&frames);
    const Playback playback{playTake(silentPasses(r, c.tempo), c.tempo, c.countIn, c.loops), c.tempo,
                            c.loops};
    EXPECT_EQ(runPlayback(r, playback, audio, host, TerminalSize{80, 30}, out), 0);
    // One sound, played once: the count-in's bar and every play, the riff from the bar's end.
    const std::vector<LitStep> pass = passLight(r, c.tempo);
    const std::int64_t lead = c.countIn ? kBeatsPerBar * kSampleRate * 60 / c.tempo : 0;
    const std::string length = std::to_string(lead + c.loops * 2 * pass.back().sample);
    EXPECT_EQ(audio.lines, (std::vector<std::string>{"samples " + length + " stereo -> 1",
                                                     "loop 1 from " + length, "stop loop", "release 1"}));
    // Each event lit at its sample of each pass after the count-in, and nothing at the end.
    std::vector<std::pair<std::int64_t, int>> expected;
    for (int p = 0; p < 2 * c.loops; ++p)
      for (std::size_t e = 0; e + 1 < pass.size(); ++e)
        expected.push_back({lead + p * pass.back().sample + pass[e].sample, pass[e].event});
    expected.push_back({lead + 2 * c.loops * pass.back().sample, -1});
    std::vector<std::pair<double, int>> shown;
    for (const auto& [ms, frame] : frames.frames) {
      if (frame.find("\r\x1b[J") == std::string::npos) continue;  // the terminal restored
      const int event = litEventOf(frame, columns);
      if (!shown.empty() || event != -1) shown.push_back({ms, event});
    }
    ASSERT_GE(shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(shown[i].first, static_cast<double>(expected[i].first) * 1000 / kSampleRate, 0.03) << i;
      EXPECT_EQ(shown[i].second, expected[i].second) << i;
    }
    EXPECT_NEAR(host.now, static_cast<double>(expected.back().first) * 1000 / kSampleRate, 0.03);
  }
}

TEST(PlayRun, UntilStoppedTheRiffLoopsInTheMixerAndTheLightFollowsEveryPass) {
  const Riff r = riffOf({{64, 100}, {66, 100}, {67, 100}, {69, 100}}, 120);  // two passes: 4 s
  const std::vector<std::int16_t> passes = silentPasses(r, 120);
  for (const bool countIn : {true, false}) {
    SCOPED_TRACE(testing::Message() << "count-in " << countIn);
    VirtualHost host;
    host.signal = SIGINT;
    host.signalAt = 19000;
    HostClock clock(host.now);
    engine::RecordingAudio audio(&clock);
    std::ostringstream out;
    EXPECT_EQ(
        runPlayback(r, {playTake(passes, 120, countIn, 0), 120, 0}, audio, host, TerminalSize{80, 30}, out),
        130);
    EXPECT_NEAR(host.now, 19000, 2.1);
    const int lead = countIn ? 88200 : 0;
    EXPECT_EQ(audio.lines,
              (std::vector<std::string>{"samples " + std::to_string(lead + 176400) + " stereo -> 1",
                                        "loop 1 from " + std::to_string(lead), "stop all", "release 1"}));
    // The light went through every pass: each of the four events lit once a second, from the
    // riff's start to the signal.
    const std::vector<std::string> frames = framesOf(out.str());
    const auto lit = std::count_if(frames.begin(), frames.end(), [](const std::string& f) {
      return f.find("\x1b[7m") != std::string::npos;
    });
    const double riffMs = 19000 - (countIn ? 2000 : 0);
    EXPECT_NEAR(static_cast<double>(lit), riffMs / 500, 1.5);
  }
  // More plays than a take holds: the two passes loop after the count-in, stopped after the
  // last play.
  VirtualHost host;
  HostClock clock(host.now);
  engine::RecordingAudio audio(&clock);
  std::ostringstream out;
  EXPECT_EQ(runPlayback(r, {playTake(passes, 120, true, 1), 120, 3}, audio, host, TerminalSize{80, 30}, out),
            0);
  EXPECT_EQ(audio.lines, (std::vector<std::string>{"samples 264600 stereo -> 1", "loop 1 from 88200",
                                                   "stop loop", "release 1"}));
  EXPECT_NEAR(host.now, 2000 + 3 * 4000, 0.03);
  const std::vector<std::string> frames = framesOf(out.str());
  EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                          [](const std::string& f) { return f.find("\x1b[7m") != std::string::npos; }),
            3 * 8);
}

// Sound with channels only: no practice loop, so no sound made from samples.
struct ChannelsOnlyAudio final : engine::Audio {
  Sound load(const std::filesystem::path&) override { return 1; }
  void play(Sound, int, int) override { ++calls; }
  void setVolume(int, float) override {}
  void stopAll() override { ++calls; }
  void release(Sound) override { ++calls; }
  int calls = 0;
};

TEST(PlayRun, AudioWithoutAPracticeLoopPlaysNothingAndWritesNothing) {
  const Riff r = quarters(4, 120);
  VirtualHost host;
  ChannelsOnlyAudio audio;
  std::ostringstream out;
  EXPECT_EQ(runPlayback(r, {playTake(silentPasses(r, 120), 120, true, 1), 120, 1}, audio, host,
                        TerminalSize{80, 30}, out),
            1);
  EXPECT_EQ(audio.calls, 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(host.now, 0);
}

TEST(PlayRun, ANormalEndAndASignalLeaveNothingLitAndTheTerminalRestored) {
  const Riff r = quarters(4, 120);
  const struct {
    int signal;
    int status;
  } cases[] = {{0, 0}, {SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    VirtualHost host;
    host.signal = c.signal;
    host.signalAt = c.signal != 0 ? 3000 : -1;
    HostClock clock(host.now);
    engine::RecordingAudio audio(&clock);
    std::ostringstream out;
    EXPECT_EQ(runPlayback(r, {playTake(silentPasses(r, 120), 120, false, 1), 120, 1}, audio, host,
                          TerminalSize{80, 30}, out),
              c.status);
    if (c.signal != 0) {
      // The sound stops at once, before anything more is drawn than the light going out.
      ASSERT_EQ(audio.lines.size(), 4u);
      EXPECT_EQ(audio.lines[2], "stop all");
      EXPECT_LE(host.now, 3002);
    } else {
      EXPECT_NEAR(host.now, 16000, 0.1);  // sixteen beats at 120, twice
    }
    const std::string output = out.str();
    ASSERT_TRUE(output.starts_with(kHideCursor));
    ASSERT_TRUE(output.ends_with(kRestoreTerminal));
    const std::vector<std::string> frames = framesOf(output);
    ASSERT_GE(frames.size(), 3u);
    EXPECT_GT(std::count_if(frames.begin(), frames.end(),
                            [](const std::string& f) { return f.find("\x1b[7m") != std::string::npos; }),
              0);
    EXPECT_EQ(frames.back().find("\x1b[7m"), std::string::npos) << "lit at the end";
    EXPECT_EQ(shownLines(frames.back()),
              tabScreen(asciiTab(r, eStandard()), asciiTabColumns(r), {80, 30}, -1));
  }
  // Not a terminal: the tab as it is, once, and not one escape sequence.
  VirtualHost host;
  HostClock clock(host.now);
  engine::RecordingAudio audio(&clock);
  std::ostringstream out;
  EXPECT_EQ(
      runPlayback(r, {playTake(silentPasses(r, 120), 120, false, 1), 120, 1}, audio, host, std::nullopt, out),
      0);
  std::string expected;
  for (const std::string& line : asciiTab(r)) expected += line + '\n';
  EXPECT_EQ(out.str(), expected);
}

TEST(PlayRun, AResizeLaysTheTabOutAgainOverTheOldOne) {
  const Riff r = quarters(4, 120);
  const struct {
    TerminalSize from, to;
    std::string up;  // the rows the old drawing takes at the new width, rewrapped
  } cases[] = {
      {{80, 30}, {60, 40}, "\x1b[29A"},   // 14 lines of 67 take two rows each, the blank one
      {{60, 40}, {80, 30}, "\x1b[31A"},   // wider: each line stays on its row
      {{133, 30}, {40, 40}, "\x1b[28A"},  // 133 characters on four rows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to.columns);
    VirtualHost host;
    host.resizeAt = 1000;
    host.newSize = c.to;
    HostClock clock(host.now);
    engine::RecordingAudio audio(&clock);
    std::ostringstream out;
    host.out = &out;
    EXPECT_EQ(
        runPlayback(r, {playTake(silentPasses(r, 120), 120, false, 1), 120, 1}, audio, host, c.from, out), 0);
    const std::string output = out.str();
    ASSERT_GT(host.outputAtResize, 0u);
    const std::vector<std::string> before = framesOf(output.substr(0, host.outputAtResize));
    const std::vector<std::string> after = framesOf(output.substr(host.outputAtResize));
    ASSERT_FALSE(before.empty());
    ASSERT_GE(after.size(), 2u);
    EXPECT_TRUE(after[0].starts_with(c.up))
        << "the first frame after the resize goes up to the old one's top";
    for (const auto& [frames, size] : {std::pair{before, c.from}, std::pair{after, c.to}}) {
      for (const std::string& frame : frames) {
        const std::vector<std::string> lines = shownLines(frame);
        EXPECT_LE(lines.size(), static_cast<std::size_t>(size.rows - 1));
        for (const std::string& line : lines) EXPECT_LE(line.size(), static_cast<std::size_t>(size.columns));
      }
    }
    EXPECT_EQ(shownLines(after.back()), tabScreen(asciiTab(r, eStandard()), asciiTabColumns(r), c.to, -1));
  }
}

// Runs riffgen play on a pseudo-terminal of 80 by 30 with SDL's silent audio driver and its own
// temporary folder; sends `signal` after `signalAfterMs` (none when negative), and makes the
// terminal `resizeTo` columns wide after `resizeAfterMs`.
struct TerminalRun {
  int status = -1;
  std::string output;
  std::size_t outputAtResize = 0;
  double seconds = 0;
  std::vector<std::string> tempWhilePlaying;  // the temporary folder's entries at the signal
  std::vector<std::string> tempAfter;         // and after the end
};

struct TerminalScript {
  int signal = SIGINT;
  int signalAfterMs = -1;
  int resizeTo = 0;
  int resizeAfterMs = -1;
  bool signalWhileRecording = false;  // instead of after a time: once the instrument has recorded a segment
  std::vector<std::string> environment = {"SDL_AUDIODRIVER=dummy"};
};

std::vector<std::string> entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  return names;
}

TerminalRun runOnTerminal(const std::vector<std::string>& args, const TerminalScript& script) {
  TerminalRun run;
  std::string folder = (std::filesystem::temp_directory_path() / "play-test-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return run;
  const std::filesystem::path temp = std::filesystem::path(folder) / "tmp",
                              home = std::filesystem::path(folder) / "home";
  std::filesystem::create_directory(temp);
  std::filesystem::create_directory(home);
  int master = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 30;
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    ::setenv("TMPDIR", temp.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    for (const std::string& e : script.environment) ::putenv(::strdup(e.c_str()));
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
  bool sent = false, resized = false;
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
    if (!resized && script.resizeAfterMs >= 0 && ms > script.resizeAfterMs) {
      size.ws_col = static_cast<unsigned short>(script.resizeTo);
      ::ioctl(master, TIOCSWINSZ, &size);  // the terminal sends the program SIGWINCH
      run.outputAtResize = run.output.size();
      resized = true;
    }
    const std::filesystem::path recorded = home / ".cache" / "riffgen" / "segments";
    const bool due = script.signalWhileRecording
                         ? std::filesystem::exists(recorded) && !entries(recorded).empty()
                         : script.signalAfterMs >= 0 && ms > script.signalAfterMs;
    if (!sent && due) {
      run.tempWhilePlaying = entries(temp);
      ::kill(pid, script.signal);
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
  run.tempAfter = entries(temp);
  std::filesystem::remove_all(folder);
  return run;
}

TEST(PlayOnATerminal, EachStopSignalStopsAtOnceRestoresTheTerminalAndLeavesNothingBehind) {
  const struct { int signal, status; } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    TerminalScript script;
    script.signal = c.signal;
    script.signalAfterMs = 1500;
    const TerminalRun run = runOnTerminal({"play", "--seed", "3", "--samples", RIFF_TEST_SAMPLES}, script);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_LT(run.seconds, 5);  // the riff lasts 16 s at 120, twice
    EXPECT_NE(run.output.find(kHideCursor), std::string::npos);
    EXPECT_NE(run.output.find("\x1b[7m"), std::string::npos);  // something was lit
    // The last thing written puts the terminal back: attributes reset, the cursor shown.
    const std::string restore = kRestoreTerminal;
    ASSERT_GE(run.output.size(), restore.size());
    EXPECT_EQ(run.output.substr(run.output.size() - restore.size()), restore);
    // The sound is made in memory: nothing in the temporary folder while it plays or after.
    EXPECT_TRUE(run.tempWhilePlaying.empty()) << run.tempWhilePlaying[0];
    EXPECT_TRUE(run.tempAfter.empty()) << run.tempAfter[0];
  }
}

TEST(PlayOnATerminal, ASignalWhileTheSlowerRiffIsRecordedEndsTheRunAndLeavesNothingBehind) {
  // At 70 % the instrument records the riff anew, a few tenths of a second at least.
  TerminalScript script;
  script.signal = SIGTERM;
  script.signalWhileRecording = true;
  const TerminalRun run = runOnTerminal({"play", "--seed", "3", "--speed", "70", "--samples",
                                         RIFF_TEST_SAMPLES, "--soundfont", RIFF_TEST_SOUNDFONT},
                                        script);
  EXPECT_EQ(run.status, 143) << run.output;
  EXPECT_TRUE(run.tempAfter.empty()) << run.tempAfter[0];
}

TEST(PlayOnATerminal, TheTabFitsTheTerminalsWidthAndFollowsAResize) {
  TerminalScript script;
  script.resizeTo = 60;
  script.resizeAfterMs = 1000;
  script.signalAfterMs = 2500;
  // A riff code, so that nothing but the tab is printed.
  const TerminalRun run =
      runOnTerminal({"play", "rg1-KAvSEoCRq2oCQlASh0UlKSpCj5ISgJGragRyIRaNSFJUpStJUpSVIQB5bfsT", "--samples",
                     RIFF_TEST_SAMPLES},
                    script);
  EXPECT_EQ(run.status, 130) << run.output;
  ASSERT_GT(run.outputAtResize, 0u);
  const std::vector<std::string> before = framesOf(run.output.substr(0, run.outputAtResize));
  const std::vector<std::string> after = framesOf(run.output.substr(run.outputAtResize));
  ASSERT_GE(before.size(), 2u);
  ASSERT_GE(after.size(), 2u);
  std::size_t widest = 0;
  for (const std::string& frame : before) {
    for (const std::string& line : shownLines(frame)) {
      EXPECT_LE(line.size(), 80u) << line;
      widest = std::max(widest, line.size());
    }
  }
  EXPECT_GT(widest, 60u);  // two bars a row at 80
  for (const std::string& line : shownLines(after.back())) EXPECT_LE(line.size(), 60u) << line;
}

TEST(PlayOnATerminal, OnTheDiskDriverTheRiffFollowsTheCountInExactlyOneBarAfterItsFirstClick) {
  // The disk driver writes what the device is handed to a file, a buffer every 0 ms: faster
  // than real time.
  const std::string code = "rg1-KAvSEoCRq2oCQlASh0UlKSpCj5ISgJGragRyIRaNSFJUpStJUpSVIQB5bfsT";
  const RiffCodeResult read = readRiffCode(code);
  ASSERT_TRUE(read) << read.problem;
  std::string folder = (std::filesystem::temp_directory_path() / "play-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::filesystem::path recording = std::filesystem::path(folder) / "device.raw";
  TerminalScript script;
  script.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + recording.string(),
                        "SDL_DISKAUDIODELAY=0"};
  const TerminalRun run = runOnTerminal({"play", code, "--count-in", "--samples", RIFF_TEST_SAMPLES}, script);
  EXPECT_EQ(run.status, 0) << run.output;
  std::ifstream in(recording, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> heard(bytes.size() / 2);
  std::memcpy(heard.data(), bytes.data(), heard.size() * 2);
  // The riff's two passes as riffgen --wav renders them from the set.
  SampleSet set(RIFF_TEST_SAMPLES, std::filesystem::path(folder) / "cache", std::nullopt, nullConsole());
  const std::string wav = renderWav(*read.riff, set.header(), set, HeaderSizes::exact);
  std::vector<std::int16_t> riff((wav.size() - kHeaderSize) / 2);
  std::memcpy(riff.data(), wav.data() + kHeaderSize, riff.size() * 2);
  std::filesystem::remove_all(folder);
  ASSERT_FALSE(riff.empty());
  // The count-in found in what the device was handed, its first click where its bar begins;
  // the riff, every sample of it, one bar of four beats on.
  // The device plays stereo frames: the count-in's clicks in both sides, the riff's frames as
  // its WAV holds them.
  const std::vector<std::int16_t> clicks = bothSides(countInClicks(read.riff->tempo));
  const auto start = std::search(heard.begin(), heard.end(), clicks.begin(), clicks.end());
  ASSERT_NE(start, heard.end()) << "no count-in in " << heard.size() << " samples";
  EXPECT_EQ((start - heard.begin()) % 2, 0) << "the count-in starts inside a frame";
  const auto bar = 2 * static_cast<std::ptrdiff_t>(kBeatsPerBar * kSampleRate * 60 / read.riff->tempo);
  ASSERT_GE(heard.end() - start, bar + static_cast<std::ptrdiff_t>(riff.size()));
  EXPECT_EQ(std::mismatch(riff.begin(), riff.end(), start + bar).first - riff.begin(),
            static_cast<std::ptrdiff_t>(riff.size()))
      << "the first sample of the riff that is not where it belongs";
}

// A riff of another tuning: its sound recorded first, the count on one line that updates in
// place; then the tab with the tuning's strings, and what the device is handed is the riff from
// that tuning's set.
TEST(PlayOnATerminal, ATuningsSoundIsRecordedFirstCountingInPlaceThenPlayed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a whole set's recording takes minutes under the sanitizer (the plain build runs this)";
#endif
  const RiffCodeResult read =
      readRiffCode("rg1-KAvSEoCRq2oCQlASh0UlKSpCj5ISgJGragRyIRaNSFJUpStJUpSVIQB5bfsT");
  ASSERT_TRUE(read) << read.problem;
  const Tuning dropC = *parseTuning("drop-c").tuning;
  std::string folder = (std::filesystem::temp_directory_path() / "play-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::filesystem::path recording = std::filesystem::path(folder) / "device.raw",
                              cache = std::filesystem::path(folder) / "cache";
  TerminalScript script;
  script.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + recording.string(),
                        "SDL_DISKAUDIODELAY=0", "XDG_CACHE_HOME=" + cache.string()};
  const TerminalRun run = runOnTerminal({"play", riffCode(*read.riff, dropC), "--samples", RIFF_TEST_SAMPLES,
                                         "--soundfont", RIFF_TEST_SOUNDFONT},
                                        script);
  EXPECT_EQ(run.status, 0) << run.output;
  const std::filesystem::path set = cache / "riffgen" / "sets" / "drop-c";
  EXPECT_NE(run.output.find("riffgen: the drop-c sound is recorded once, into " + set.string()),
            std::string::npos)
      << run.output;
  // Every count on the one line: a carriage return before each, no line break between them.
  const std::string counting = "\rriffgen: recording the drop-c sound: ";
  const std::size_t first = run.output.find(counting), last = run.output.rfind(counting);
  ASSERT_NE(first, std::string::npos) << run.output;
  EXPECT_LT(first, last);
  EXPECT_EQ(run.output.substr(first, last - first).find('\n'), std::string::npos);
  std::string end = run.output.substr(last + counting.size());
  end = end.substr(0, end.find_first_of("\r\n"));
  const std::string total = end.substr(end.rfind(' ') + 1);
  EXPECT_EQ(end, total + " of " + total);

  const std::vector<std::string> frames = framesOf(run.output);
  ASSERT_FALSE(frames.empty());
  const std::vector<std::string> shown = shownLines(frames.back());
  ASSERT_GE(shown.size(), 7u);
  const char* names[] = {"D|", "A|", "F|", "C|", "G|", "C|"};
  for (std::size_t l = 0; l < 6; ++l) EXPECT_TRUE(shown[l].starts_with(names[l])) << shown[l];

  std::ifstream in(recording, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> heard(bytes.size() / 2);
  std::memcpy(heard.data(), bytes.data(), heard.size() * 2);
  SampleSet fromSet(set, std::filesystem::path(folder) / "scratch", std::nullopt, nullConsole(), dropC);
  const std::string wav = renderWav(*read.riff, fromSet.header(), fromSet, HeaderSizes::exact);
  std::vector<std::int16_t> riff((wav.size() - kHeaderSize) / 2);
  std::memcpy(riff.data(), wav.data() + kHeaderSize, riff.size() * 2);
  std::filesystem::remove_all(folder);
  ASSERT_FALSE(riff.empty());
  EXPECT_NE(std::search(heard.begin(), heard.end(), riff.begin(), riff.end()), heard.end())
      << "the drop-c riff is not in the " << heard.size() << " samples the device was handed";
}

TEST(PlayOnATerminal, NoSoundDeviceIsOurOneLineAndStatusOne) {
  // An ALSA configuration that defines no device: ALSA's library would say so in lines of its
  // own before ours.
  std::string folder = (std::filesystem::temp_directory_path() / "play-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::filesystem::path config = std::filesystem::path(folder) / "empty-alsa.conf";
  std::ofstream(config).put('\n');
  const std::vector<std::string> environments[] = {
      {"SDL_AUDIODRIVER=no-such-driver"},
      {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=" + config.string()},
  };
  for (const auto& environment : environments) {
    SCOPED_TRACE(environment[0]);
    TerminalScript script;
    script.environment = environment;
    const TerminalRun run =
        runOnTerminal({"play", "rg1-KAvSEoCRq2oCQlASh0UlKSpCj5ISgJGragRyIRaNSFJUpStJUpSVIQB5bfsT",
                       "--samples", RIFF_TEST_SAMPLES},
                      script);
    EXPECT_EQ(run.status, 1) << run.output;
    const std::vector<std::string> lines = shownLines(run.output);
    ASSERT_EQ(lines.size(), 1u) << run.output;
    EXPECT_TRUE(lines[0].starts_with("riffgen: no sound device: ")) << lines[0];
    EXPECT_LT(run.seconds, 10);
    EXPECT_TRUE(run.tempAfter.empty());
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace riff::cli
