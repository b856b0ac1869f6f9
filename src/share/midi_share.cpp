/*
 * Names a share and builds the web page that goes with it. A number comes from the system's random
 * source and is reduced to the object range, and the two name functions turn that one number into
 * a matching pair of names. The page is then assembled from fixed text and two addresses supplied
 * by the caller, each escaped on its way in. No state is kept between calls.
 */
#include "share/midi_share.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include "base/url.h"

namespace riff {

std::optional<std::uint32_t> objectNumberFromDraw(std::uint32_t draw) {
  // Rejection keeps the draw uniform: 2^32 is not a multiple of the range.
  constexpr std::uint64_t kDraws = std::uint64_t{1} << 32;
  // 2^32 leaves a remainder of 94,967,296 over the range of 100,000,000, so this is 4,200,000,000.
  // Draw 0 gives 1, draw 4,199,999,999 gives 100,000,000 and draw 4,200,000,000 gives nothing.
  constexpr std::uint64_t kUsable = kDraws - kDraws % kLargestObjectNumber;
  if (draw >= kUsable) return std::nullopt;
  return static_cast<std::uint32_t>(draw % kLargestObjectNumber + 1);
}

std::uint32_t drawObjectNumber() {
  while (true) {
    std::uint32_t value = 0;
    const ssize_t got = ::getrandom(&value, sizeof value, 0);
    // A signal can interrupt the call before it delivers bytes; that is no failure, so it is
    // simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof value)) {
      // errno is only meaningful after a negative return. A short count sets none, so EIO stands
      // in for it.
      throw std::system_error(got < 0 ? errno : EIO, std::generic_category(),
                              "no random bytes for the object number");
    }
    // About one draw in 45 is rejected, and the loop then asks for fresh bits.
    if (const auto number = objectNumberFromDraw(value)) return *number;
  }
}

std::string midiObject(std::uint32_t number) { return std::to_string(number) + ".mid"; }
std::string pageObject(std::uint32_t number) { return std::to_string(number) + ".html"; }

namespace {

// Text for an attribute or an element: HTML's specials as entities, anything outside printable
// ASCII as a numeric reference of its byte (addresses are ASCII already; this keeps the page so
// whatever comes in).
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Where char is signed, a byte such as 0xC3 would be negative and give a malformed reference;
    // unsigned, it becomes 195.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (byte < 0x20 || byte > 0x7E) {
          out += "&#" + std::to_string(byte) + ";";
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace

std::string downloadPage(std::string_view midiAddress, std::string_view pageAddressForm) {
  std::string page;
  page += "<h2><b>Midi Export</b></h2>\n";
  page += "<p>A MIDI file of your riff will be available for a limited time at this private address.</p>\n";
  // The link's attribute must stay in double quotes: escaped replaces those but lets a single
  // quote through.
  page += "<p><a href=\"" + escaped(midiAddress) + "\"><b>DOWNLOAD YOUR MIDI FILE HERE</b></a></p>\n";
  page +=
      "<p><b>What is a midi file?</b><br>\nA MIDI file holds no audio, only the instructions of your riff: "
      "its tempo, its pitches and its rhythm. It plays back in any MIDI software or hardware.</p>\n";
  page +=
      "<p><b>How to download your midi file:</b><br>\n<b>Android</b>: tap the link above and save the file "
      "to your downloads folder. Connect the device to a computer and you will find the file in that "
      "folder.</p>\n";
  page +=
      "<p><b>Apple iOS version 11 and above (iPad and iPhone)</b>: tap the link above, then choose More "
      "and Save to Files.</p>\n";
  page +=
      "<p><b>Apple iOS older versions</b>: these versions cannot download files, so use a computer as "
      "described next.</p>\n";
  page +=
      "<p><b>Desktop and laptop computers</b>: type the address of this page into a browser, then "
      "right-click the link above and save the file.</p>\n";
  page +=
      "<p>The address of this page is in the address bar of your browser. It has the following "
      "form:</p>\n";
  page += "<p>" + escaped(pageAddressForm) + "</p>\n";
  return page;
}

// The path's own leading slash completes the address; a relative path would have its first part
// read as a host name.
std::string fileAddress(std::string_view absolutePath) {
  return "file://" + percentEncodedPath(absolutePath);
}

}  // namespace riff
