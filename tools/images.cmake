# The app's images: SVG sources rendered to PNG at 1x, @2x, @3x and @4x by
# tools/render_images.sh (needs rsvg-convert, Debian librsvg2-bin), each folder again whenever one
# of its sources changes (a stamp file in the output folder records the last render):
#   assets/UI/*.svg           -> <build>/assets/UI            the main screen
#   assets/startscreen/*.svg  -> <build>/assets/startscreen   the start screen and its galleries
#   assets/*.svg              -> <build>/assets               the splash
#   assets/startscreen/other_apps.json -> the other-apps banners advert1.png ... advert12.png, drawn
#                                         by tools/make_banners.py into
#                                         <build>/generated/banners and rendered into
#                                         <build>/assets/startscreen, where the file is copied too.
# Text in the start screen's images is set in DejaVu Sans (Debian fonts-dejavu-core).
#
# Include from tools/CMakeLists.txt:
#   include(${CMAKE_CURRENT_SOURCE_DIR}/images.cmake)
#
# Reads:    PROJECT_SOURCE_DIR
# Defines:  RIFF_UI_IMAGES_SOURCE_DIR, RIFF_UI_IMAGES_DIR                   assets/UI and its output
#           RIFF_STARTSCREEN_IMAGES_SOURCE_DIR, RIFF_STARTSCREEN_IMAGES_DIR  the same for startscreen
#           RIFF_IMAGES_DIR                                               <build>/assets
#           target ui_images  (part of ALL) renders them all.
# A target that loads the PNGs should add_dependencies(<target> ui_images).

find_program(RIFF_RSVG_CONVERT rsvg-convert)
if(NOT RIFF_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: it renders the UI images (Debian package librsvg2-bin)")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(RIFF_IMAGES_DIR "${CMAKE_BINARY_DIR}/assets")
set(RIFF_UI_IMAGES_SOURCE_DIR "${PROJECT_SOURCE_DIR}/assets/UI")
set(RIFF_UI_IMAGES_DIR "${RIFF_IMAGES_DIR}/UI")
set(RIFF_STARTSCREEN_IMAGES_SOURCE_DIR "${PROJECT_SOURCE_DIR}/assets/startscreen")
set(RIFF_STARTSCREEN_IMAGES_DIR "${RIFF_IMAGES_DIR}/startscreen")
set(_riff_render "${CMAKE_CURRENT_LIST_DIR}/render_images.sh")

# _riff_render_folder(SRC OUT STAMP_NAME STAMPS_VAR): renders SRC/*.svg into OUT and adds the
# stamp to the list STAMPS_VAR.
function(_riff_render_folder src out stamp_name stamps_var)
  file(GLOB svgs CONFIGURE_DEPENDS "${src}/*.svg")
  set(stamp "${out}/${stamp_name}")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND bash "${_riff_render}" "${src}" "${out}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${svgs} "${_riff_render}"
    COMMENT "Rendering the images of ${src} into ${out}"
    VERBATIM)
  set(${stamps_var} ${${stamps_var}} "${stamp}" PARENT_SCOPE)
endfunction()

set(_riff_image_stamps)
_riff_render_folder("${RIFF_UI_IMAGES_SOURCE_DIR}" "${RIFF_UI_IMAGES_DIR}" .rendered _riff_image_stamps)
_riff_render_folder("${RIFF_STARTSCREEN_IMAGES_SOURCE_DIR}" "${RIFF_STARTSCREEN_IMAGES_DIR}" .rendered
                    _riff_image_stamps)
_riff_render_folder("${PROJECT_SOURCE_DIR}/assets" "${RIFF_IMAGES_DIR}" .rendered _riff_image_stamps)

set(_riff_other_apps "${RIFF_STARTSCREEN_IMAGES_SOURCE_DIR}/other_apps.json")
set(_riff_banners "${CMAKE_BINARY_DIR}/generated/banners")
set(_riff_banner_stamp "${RIFF_STARTSCREEN_IMAGES_DIR}/.banners")
add_custom_command(
  OUTPUT "${_riff_banner_stamp}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${_riff_banners}"
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/make_banners.py" "${_riff_other_apps}" "${_riff_banners}"
  COMMAND bash "${_riff_render}" "${_riff_banners}" "${RIFF_STARTSCREEN_IMAGES_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${_riff_other_apps}" "${RIFF_STARTSCREEN_IMAGES_DIR}/other_apps.json"
  COMMAND "${CMAKE_COMMAND}" -E touch "${_riff_banner_stamp}"
  DEPENDS "${_riff_other_apps}" "${CMAKE_CURRENT_LIST_DIR}/make_banners.py" "${_riff_render}"
  COMMENT "Drawing the other-apps banners into ${RIFF_STARTSCREEN_IMAGES_DIR}"
  VERBATIM)
list(APPEND _riff_image_stamps "${_riff_banner_stamp}")

add_custom_target(ui_images ALL DEPENDS ${_riff_image_stamps})
