// Addresses: paths written into URLs.
#pragma once

#include <string>
#include <string_view>

namespace riff {

// `path` with every byte other than letters, digits, "-._~" and "/" percent-encoded (upper-case
// hex), as a URL's path and Signature Version 4's canonical address both have it.
std::string percentEncodedPath(std::string_view path);

}  // namespace riff
