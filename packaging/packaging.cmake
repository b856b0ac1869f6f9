# The Debian package (make deb): what the install rules put under /usr, with the packages of
# the shared libraries the programs link as its dependencies (found by dpkg-shlibdeps), and the
# copyright and changelog files Debian's policy asks for.
include(GNUInstallDirs)

find_program(RIFF_GZIP gzip REQUIRED)
set(RIFF_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${RIFF_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${RIFF_GZIP} -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${RIFF_CHANGELOG_GZ}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(packaging_files ALL DEPENDS ${RIFF_CHANGELOG_GZ})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${RIFF_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME riffgen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "riffgen developers <maintainers@users.noreply.c-seed-c3ea38a3.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "guitar riff composer with tablature and sound")
# The long description, under the summary as its synopsis (CPack indents its lines).
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Composes four-bar riffs in E for the electric guitar at every press of"
       "Create: chugs, fretted notes, power chords, bends, hammer-ons, rests,"
       "tremolo, a walking bass and fills, shaped by five style sliders. The riff"
       "is shown as tablature with rhythm stems and played from recordings of a"
       "distorted guitar while its numbers light up; riffs are kept in a history"
       "and as favourites, and exported as MIDI, MusicXML with a TAB staff or a"
       "short riff code. The command line tool riffgen does the same in a"
       "terminal and plays riffs with the tab lit in time.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries: the font the app draws its text in; the SoundFont and the amplifier
# plugins record segments the set lacks (riffs from edited files, riffgen play --speed).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fluid-soundfont-gm, guitarix-lv2")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only what make install puts in place goes into the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
