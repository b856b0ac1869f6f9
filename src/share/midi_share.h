// What a shared riff is published as: the MIDI file and a small download page beside it, both
// named by a fresh object number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace riff {

// Object numbers run from 1 to this; each names N.mid and N.html.
inline constexpr std::uint32_t kLargestObjectNumber = 100'000'000;

// A fresh object number, uniform over 1..kLargestObjectNumber, from the operating system's
// random source: the page's address is meant to be private, so it must not be guessable from
// the time of the share. Throws std::system_error when the system has no random bytes to give.
std::uint32_t drawObjectNumber();

// The object number a draw of 32 random bits gives, 1..kLargestObjectNumber; nothing for the
// few draws past the last whole multiple of the range, which are drawn again so that every
// number is as likely.
std::optional<std::uint32_t> objectNumberFromDraw(std::uint32_t draw);

// The object names of a share: "N.mid" and "N.html", N in decimal without leading zeros.
std::string midiObject(std::uint32_t number);
std::string pageObject(std::uint32_t number);

// The word the page shows in place of the number in its own address.
inline constexpr std::string_view kUniqueNumber = "UNIQUENUMBER";

// The download page: an HTML fragment of plain ASCII (no document, head, body, style or
// script) that links `midiAddress` and shows `pageAddressForm` (the page's own address with
// kUniqueNumber for the number). Characters outside printable ASCII and HTML's specials in the
// addresses are escaped, so the page stays ASCII and its markup intact whatever they hold.
std::string downloadPage(std::string_view midiAddress, std::string_view pageAddressForm);

// A file path as a file:// address, with every byte outside the unreserved characters and "/"
// percent-encoded (so the address is ASCII and the page can link it).
std::string fileAddress(std::string_view absolutePath);

}  // namespace riff
