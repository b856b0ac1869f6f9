/*
 * Turns one riff into a set of files, one for each row of a format table, whose functions make the
 * bytes in memory. The export goes in passes over one list of paths and bytes: make everything,
 * check the folder and each path, then write. A failure in an earlier pass therefore ends the
 * export before any file is written.
 */
#include "app/export_files.h"

#include <array>
#include <exception>
#include <system_error>

#include "base/files.h"
#include "export/midi.h"
#include "export/midi_full.h"
#include "export/musicxml.h"
#include "generator/ascii_tab.h"
#include "generator/riff_code.h"

namespace riff::app {

namespace {

std::string asText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Only the WAV plays at wavTempo, so the tempo is set on a copy; the other formats read the riff's
// own.
std::string wavBytes(const ExportInput& in) {
  Riff atTempo = in.riff;
  atTempo.tempo = in.wavTempo;
  return renderWav(atTempo, in.segments.header(), in.segments, HeaderSizes::exact);
}

// The lambdas capture nothing, which lets them convert to the plain function pointers of
// ExportFormat.
constexpr std::array kFormats = {
    ExportFormat{"MIDI", ".mid", [](const ExportInput& in) { return asText(midiBytes(in.riff, in.tuning)); }},
    ExportFormat{"MIDI for a DAW", "-daw.mid",
                 [](const ExportInput& in) { return asText(fullMidiBytes(in.riff, in.tuning)); }},
    ExportFormat{"MusicXML", ".musicxml", [](const ExportInput& in) { return musicXml(in.riff, in.tuning); }},
    ExportFormat{"WAV", ".wav", wavBytes},
    ExportFormat{"tab and riff code", ".txt",
                 [](const ExportInput& in) { return tabText(in.riff, in.tuning); }},
};

// Explicit ASCII ranges keep the answer independent of the locale, and a byte that is negative as
// a char matches none of them.
bool keptAsIs(char c, bool first) {
  const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return letterOrDigit || c == '_' || c == '-' || (c == '.' && !first);
}

}  // namespace

std::string fileSafeId(std::string_view id) {
  std::string safe;
  // Each byte adds exactly one character, so safe is empty only at the first: ".a/b" becomes
  // "-a-b". IDs that differ only in replaced bytes share a stem, as "a/b" and "a:b" do.
  for (const char c : id.substr(0, kMaxFileSafeIdBytes)) safe += keptAsIs(c, safe.empty()) ? c : '-';
  return safe.empty() ? "riff" : safe;
}

std::span<const ExportFormat> exportFormats() { return kFormats; }

std::string tabText(const Riff& riff, const Tuning& tuning) {
  std::string text = "Riff: " + std::to_string(riff.tempo) + " bpm";
  if (!tuning.isEStandard()) text += ", " + tuning.name();
  text += '\n';
  for (const std::string& line : asciiTab(riff, tuning)) text += line + '\n';
  return text + '\n' + riffCode(riff, tuning) + '\n';
}

ExportResult exportRiffFiles(const ExportInput& input, const std::filesystem::path& folder,
                             std::string_view id) {
  ExportResult result;
  const std::string stem = fileSafeId(id);
  std::vector<std::pair<std::filesystem::path, std::string>> files;
  for (const ExportFormat& format : exportFormats()) {
    const std::filesystem::path path = folder / (stem + std::string(format.ending));
    try {
      files.emplace_back(path, format.bytes(input));
    } catch (const std::exception& e) {  // a segment the set lacks that cannot be recorded, say
      result.problem = "cannot make the " + std::string(format.what) + " file: " + e.what();
      return result;
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    result.problem = "cannot create the folder " + folder.string() + ": " + ec.message();
    return result;
  }
  // Every path is tested before the loop below writes one, so an unwritable last file does not
  // leave the earlier ones half replaced as a set.
  for (const auto& [path, bytes] : files) {
    if (const WriteResult can = wholeFileWritable(path); !can) {
      result.problem = "cannot write " + path.string() + ": " + can.reason();
      return result;
    }
  }
  // A write can still fail after the check; the files already written then stay, and
  // result.written lists them.
  for (const auto& [path, bytes] : files) {
    if (const WriteResult written = writeWholeFile(path, bytes); !written) {
      result.problem = "cannot write " + path.string() + ": " + written.reason();
      return result;
    }
    result.written.push_back(path);
  }
  return result;
}

}  // namespace riff::app
