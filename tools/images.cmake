# The app's UI images: every assets/UI/*.svg rendered to PNG at 1x, @2x, @3x and @4x by
# tools/render_images.sh (needs rsvg-convert, Debian librsvg2-bin).
#
# Include from tools/CMakeLists.txt:
#   include(${CMAKE_CURRENT_SOURCE_DIR}/images.cmake)
#
# Reads:    PROJECT_SOURCE_DIR        the sources are in ${PROJECT_SOURCE_DIR}/assets/UI
# Defines:  RIFF_UI_IMAGES_SOURCE_DIR that folder
#           RIFF_UI_IMAGES_DIR        where the PNGs go: ${CMAKE_BINARY_DIR}/assets/UI
#           RIFF_UI_SVGS              the list of sources
#           target ui_images          (part of ALL) renders them; it re-renders only when a source
#                                     or the script changes (a stamp file records the last render).
# A target that loads the PNGs should add_dependencies(<target> ui_images).

set(RIFF_UI_IMAGES_SOURCE_DIR "${PROJECT_SOURCE_DIR}/assets/UI")
set(RIFF_UI_IMAGES_DIR "${CMAKE_BINARY_DIR}/assets/UI")
file(GLOB RIFF_UI_SVGS CONFIGURE_DEPENDS "${RIFF_UI_IMAGES_SOURCE_DIR}/*.svg")

find_program(RIFF_RSVG_CONVERT rsvg-convert)
if(NOT RIFF_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: it renders the UI images (Debian package librsvg2-bin)")
endif()

set(_riff_ui_stamp "${RIFF_UI_IMAGES_DIR}/.rendered")
add_custom_command(
  OUTPUT "${_riff_ui_stamp}"
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/render_images.sh" "${RIFF_UI_IMAGES_SOURCE_DIR}" "${RIFF_UI_IMAGES_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${_riff_ui_stamp}"
  DEPENDS ${RIFF_UI_SVGS} "${CMAKE_CURRENT_LIST_DIR}/render_images.sh"
  COMMENT "Rendering the UI images into ${RIFF_UI_IMAGES_DIR}"
  VERBATIM)
add_custom_target(ui_images ALL DEPENDS "${_riff_ui_stamp}")
