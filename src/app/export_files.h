// The riff on screen written for other programs from the window: one file per format, through the
// command line's writers, into one folder, each file named by the riff's ID in a file-safe form.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generator/riff.h"
#include "generator/tuning.h"
#include "render/wav.h"

namespace riff::app {

// The folder the exports go to, inside the user's documents folder.
inline constexpr std::string_view kExportFolderName = "riffgen riffs";

// The longest file-safe ID in bytes: with the longest ending it stays well inside the 255 bytes
// a file name may take.
inline constexpr std::size_t kMaxFileSafeIdBytes = 200;

// A riff's ID as the stem of a file name: ASCII letters, digits, "_" and "-" are kept, and "."
// after the first character; every other byte ("/" and ":" of the date and time, spaces,
// quotes, control characters, the bytes of non-ASCII characters) becomes "-". Cut to
// kMaxFileSafeIdBytes; an empty ID gives "riff".
std::string fileSafeId(std::string_view id);

// What a format is written from.
struct ExportInput {
  const Riff& riff;
  int wavTempo;                        // the tempo the WAV file plays at
  SegmentSource& segments;             // the sound of `tuning`
  const Tuning& tuning = eStandard();  // what the riff is played on
};

// One format: what it is called in messages, how its file's name ends after the file-safe ID,
// and its bytes. A later format joins as one more row.
struct ExportFormat {
  std::string_view what;
  std::string_view ending;
  std::string (*bytes)(const ExportInput& input);
};

// Every format written, in the order they are written: MIDI, MIDI for a DAW, MusicXML, WAV,
// and the text tab with the riff code under it.
std::span<const ExportFormat> exportFormats();

// The text file: "Riff: N bpm" (and the tuning, off E standard: "Riff: N bpm, drop-c"), the
// lines of the text tab on the tuning, an empty line and the riff code with the tuning, each line
// ending in a line feed.
std::string tabText(const Riff& riff, const Tuning& tuning = eStandard());

// What an export came to: the files written, in the order of exportFormats(), and on failure
// one line saying which file could not be written and the system's reason.
struct ExportResult {
  std::vector<std::filesystem::path> written;
  std::string problem;
  explicit operator bool() const { return problem.empty(); }
};

// Writes every format of the riff into `folder` (made when missing) as fileSafeId(id) +
// ending. All files' bytes are made first and every file checked writable before the first is
// written (a segment that cannot be recorded, a folder that cannot be made or written into
// writes nothing); each file is written whole or not at all (a temporary file, then a rename),
// replacing an earlier export of the same ID.
ExportResult exportRiffFiles(const ExportInput& input, const std::filesystem::path& folder,
                             std::string_view id);

}  // namespace riff::app
