# What `cmake --install` puts where (the Debian package takes the same files under /usr).
include(GNUInstallDirs)

set(KYRIN_UDEV_RULES_DIR lib/udev/rules.d)
set(KYRIN_UDEV_RULES_FULL_DIR ${CMAKE_INSTALL_PREFIX}/${KYRIN_UDEV_RULES_DIR})
set(KYRIN_PACKAGE_MAINTAINER "kyrin-eval developers <kyrin-eval@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

install(TARGETS kyrin-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/udev/60-kyrin-usb-card.rules DESTINATION ${KYRIN_UDEV_RULES_DIR})
if(TARGET kyrin-eval)
  install(TARGETS kyrin-eval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/desktop/kyrin-eval.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/kyrin-eval.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # Rendered from the SVG: rsvg-convert -w 64 -h 64 kyrin-eval.svg -o kyrin-eval.png
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/kyrin-eval.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
endif()

# Manual pages and the changelog: the version filled in at configure time, compressed with
# gzip -n (no name or time stamp inside, so the same sources give the same bytes).
set(KYRIN_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(KYRIN_MAN_PAGES kyrin-cli)
if(TARGET kyrin-eval)
  list(APPEND KYRIN_MAN_PAGES kyrin-eval)
endif()
set(compressed)
function(kyrin_gzip source output)
  add_custom_command(OUTPUT ${output} COMMAND gzip -9nc ${source} > ${output} DEPENDS ${source}
                     COMMENT "Compressing ${output}")
endfunction()
foreach(page IN LISTS KYRIN_MAN_PAGES)
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.1.in ${KYRIN_MAN_DIR}/${page}.1 @ONLY)
  kyrin_gzip(${KYRIN_MAN_DIR}/${page}.1 ${KYRIN_MAN_DIR}/${page}.1.gz)
  list(APPEND compressed ${KYRIN_MAN_DIR}/${page}.1.gz)
  install(FILES ${KYRIN_MAN_DIR}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
kyrin_gzip(${CMAKE_BINARY_DIR}/doc/changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_target(kyrin_compressed_docs ALL DEPENDS ${compressed} ${CMAKE_BINARY_DIR}/doc/changelog.gz)

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
              ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual pages are checked against --help by the packaging tests.
if(TARGET packaging_tests)
  target_compile_definitions(packaging_tests PRIVATE KYRIN_CLI_PATH="$<TARGET_FILE:kyrin-cli>"
                             KYRIN_MAN_DIR="${KYRIN_MAN_DIR}" KYRIN_PROJECT_VERSION="${PROJECT_VERSION}")
  add_dependencies(packaging_tests kyrin-cli)
  if(TARGET kyrin-eval)
    target_compile_definitions(packaging_tests PRIVATE KYRIN_EVAL_PATH="$<TARGET_FILE:kyrin-eval>")
    add_dependencies(packaging_tests kyrin-eval)
  endif()
endif()
