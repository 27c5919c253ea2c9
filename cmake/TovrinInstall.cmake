# Installing the application as a desktop application (cmake --install) and
# packaging it for Debian (cpack -G DEB): the program, its desktop entry, the
# MIME type of its recordings, its icons and the instrument's udev rule.

if(NOT TARGET TovrinMeasurement)
  return()
endif()

include(GNUInstallDirs)

# The icons, rendered from the same badge as the window icon.
add_executable(tovrin_render_desktop_icons "${PROJECT_SOURCE_DIR}/app/tools/render_desktop_icons.cpp")
target_compile_options(tovrin_render_desktop_icons PRIVATE ${TOVRIN_WARNINGS})
target_link_libraries(tovrin_render_desktop_icons PRIVATE tovrin_window)
set(TOVRIN_ICON_TREE "${CMAKE_BINARY_DIR}/desktop-icons")
set(TOVRIN_ICON_STAMP "${TOVRIN_ICON_TREE}/hicolor/512x512/apps/${TOVRIN_DESKTOP_ID}.png")
add_custom_command(
  OUTPUT "${TOVRIN_ICON_STAMP}"
  # A sanitizer build's reports on the framework must not stop the build: a
  # leak report, or the races ThreadSanitizer reads into Qt's own locking,
  # which is built without it. The renderer is a build tool, not under test.
  COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0
          "$<TARGET_FILE:tovrin_render_desktop_icons>" "${TOVRIN_ICON_TREE}" "${TOVRIN_DESKTOP_ID}"
  DEPENDS tovrin_render_desktop_icons
  COMMENT "Rendering the desktop icons")
add_custom_target(tovrin_desktop_icons ALL DEPENDS "${TOVRIN_ICON_STAMP}")

# The changelog has an entry of its own for each version, newest first, with
# the date that version was made; a version without its entry is not built.
set(TOVRIN_CHANGELOG_SOURCE "${PROJECT_SOURCE_DIR}/packaging/deb/changelog")
file(STRINGS "${TOVRIN_CHANGELOG_SOURCE}" TOVRIN_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT TOVRIN_CHANGELOG_TOP MATCHES "^tovrin-measurement \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/deb/changelog does not begin with an entry for version ${PROJECT_VERSION} "
                      "(core/software_version.h): write one above \"${TOVRIN_CHANGELOG_TOP}\"")
endif()
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TOVRIN_CHANGELOG_SOURCE}")

# The manual page, from the program's own --help and the README's exit codes,
# the changelog and the README, compressed as Debian keeps them.
set(TOVRIN_DOC_FILES "${CMAKE_BINARY_DIR}/doc-files")
set(TOVRIN_MANUAL_PAGE "${TOVRIN_DOC_FILES}/TovrinMeasurement.1")
set(TOVRIN_CHANGELOG "${TOVRIN_DOC_FILES}/changelog")
set(TOVRIN_README "${TOVRIN_DOC_FILES}/README.md")
add_custom_command(
  OUTPUT "${TOVRIN_MANUAL_PAGE}.gz"
  COMMAND "${PROJECT_SOURCE_DIR}/cmake/write_manual_page.sh" "$<TARGET_FILE:TovrinMeasurement>" "${PROJECT_VERSION}"
          "${PROJECT_SOURCE_DIR}/README.md" "${TOVRIN_MANUAL_PAGE}"
  COMMAND gzip -9nf "${TOVRIN_MANUAL_PAGE}"
  DEPENDS TovrinMeasurement "${PROJECT_SOURCE_DIR}/cmake/write_manual_page.sh" "${PROJECT_SOURCE_DIR}/README.md"
  COMMENT "Writing the manual page from the program's --help")
function(tovrin_compressed_document source output)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND gzip -9nc "${source}" > "${output}"
    DEPENDS "${source}"
    COMMENT "Compressing ${source}")
endfunction()
tovrin_compressed_document("${TOVRIN_CHANGELOG_SOURCE}" "${TOVRIN_CHANGELOG}.gz")
tovrin_compressed_document("${PROJECT_SOURCE_DIR}/README.md" "${TOVRIN_README}.gz")
file(MAKE_DIRECTORY "${TOVRIN_DOC_FILES}")
add_custom_target(tovrin_doc_files ALL DEPENDS "${TOVRIN_MANUAL_PAGE}.gz" "${TOVRIN_CHANGELOG}.gz" "${TOVRIN_README}.gz")

install(TARGETS TovrinMeasurement RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${TOVRIN_MANUAL_PAGE}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${TOVRIN_CHANGELOG}.gz" "${TOVRIN_README}.gz" "${PROJECT_SOURCE_DIR}/packaging/deb/copyright"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tovrin-measurement")
install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/${TOVRIN_DESKTOP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/resources/mime/${TOVRIN_DESKTOP_ID}.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages")
install(DIRECTORY "${TOVRIN_ICON_TREE}/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
# Read by udev from /usr/lib/udev/rules.d, where the package puts it.
install(FILES "${PROJECT_SOURCE_DIR}/resources/udev/70-tovrin-vmt620.rules" DESTINATION "lib/udev/rules.d")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tovrin-measurement")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "TOVRIN")
set(CPACK_PACKAGE_CONTACT "TOVRIN <support@tovrin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measurement and analysis for the VMT620 data-acquisition instrument")
# The extended description's lines stay within 80 columns, as Debian asks.
set(CPACK_PACKAGE_DESCRIPTION
    "Streams samples from one or several VMT620 bridge instruments (or simulated
devices), scales them into physical units, shows live waveforms, numbers and
spectra, records to checksummed .tov files and replays and exports recordings.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
# The shared libraries the program links (Qt 6 Widgets, Network, SerialPort,
# DBus, zstd, zlib, the C++ runtime) with their versions, from the binary;
# the platform plugins that show a window on X11 are a package of their own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The interface starts in Chinese: without a CJK font every label is boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# Makes udev apply the instrument's rule at once (the port's owner, the
# ModemManager exclusion) to an instrument already plugged in.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/deb/postinst")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The desktop, MIME and icon databases are updated by Debian's own triggers
# on the folders the package fills.
include(CPack)
