# cmake -D OUT=header -D SOURCES="a;b;..." [-D NAME=constant] -P hash_sources.cmake: writes a
# header defining the constant NAME (kInstrumentSourcesHash unless given), the SHA-256 of the
# files that decide how recordings sound, each hashed with its name. The header is rewritten only
# when the hash changes.
if(NOT DEFINED NAME)
  set(NAME kInstrumentSourcesHash)
endif()
set(text "")
foreach(file IN LISTS SOURCES)
  file(SHA256 "${file}" one)
  get_filename_component(name "${file}" NAME)
  string(APPEND text "${name} ${one}\n")
endforeach()
string(SHA256 hash "${text}")
set(header "// Made by hash_sources.cmake from the sources that decide how recordings sound.\n#pragma once\n\nnamespace riff {\ninline constexpr const char* ${NAME} = \"${hash}\";\n}  // namespace riff\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL header)
  file(WRITE "${OUT}" "${header}")
endif()
