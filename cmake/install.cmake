# Installation: `cmake --install BUILD [--prefix P]` and the Debian package
# (cmake/package.cmake). An installed game finds its archive relative to its
# executable, as ../share/vurix/vurix.res, so bin/ and share/ stay siblings
# under the prefix whatever GNUInstallDirs would choose.
set(VURIX_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
set(VURIX_DIST_BUILD_DIR ${CMAKE_BINARY_DIR}/dist)
set(VURIX_APP_ID org.vurix.vurix)
file(MAKE_DIRECTORY ${VURIX_DIST_BUILD_DIR})

# Two components, one per Debian package (cmake/package.cmake): the game
# with its tools, and the server, which needs no window, GL or sound. A plain
# `cmake --install` installs both.
#
# The game and its tools go to VURIX_GAMES_DIR under the prefix: bin/ by
# default, games/ in the Debian package, as Debian keeps its games and their
# tools in /usr/games (with section-6 manual pages). Both are siblings of
# share/, which is all an installed program needs to find its archive.
set(VURIX_GAMES_DIR bin CACHE STRING "Folder under the prefix for the game and its tools (bin or games)")
install(TARGETS vurix vurix-tool vurix-levelc vurix-lgr RUNTIME DESTINATION ${VURIX_GAMES_DIR} COMPONENT game)
if(TARGET vurix-server)
  install(TARGETS vurix-server RUNTIME DESTINATION bin COMPONENT server)
endif()

# The resource archive and the replays that finish each internal level (one
# per proof in tests/levels, recorded into the run directory's rec/). The
# server reads its internal levels from a copy of its own in
# share/vurix-server/, so its package stands without the game's.
install(FILES ${VURIX_RUN_DIR}/vurix.res DESTINATION share/vurix COMPONENT game)
if(TARGET vurix-server)
  install(FILES ${VURIX_RUN_DIR}/vurix.res DESTINATION share/vurix-server COMPONENT server)
endif()
file(GLOB proof_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/levels/*.inputs)
set(installed_replays)
foreach(inputs ${proof_inputs})
  get_filename_component(name ${inputs} NAME_WE)
  list(APPEND installed_replays ${VURIX_RUN_DIR}/rec/${name}.rec)
endforeach()
install(FILES ${installed_replays} DESTINATION share/vurix/rec COMPONENT game)

# The menu entry and what software centres show.
install(FILES ${VURIX_DIST_DIR}/${VURIX_APP_ID}.desktop DESTINATION share/applications COMPONENT game)
install(FILES ${VURIX_DIST_DIR}/${VURIX_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT game)

# The icon: the game's own bike pictures put into dist/icon/vurix.svg.in,
# installed as SVG and rendered by librsvg at the sizes menus ask for.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_svg ${VURIX_DIST_BUILD_DIR}/${VURIX_APP_ID}.svg)
set(icon_parts)
foreach(part bike wheel susp1 susp2)
  list(APPEND icon_parts ${PROJECT_SOURCE_DIR}/res/art/q1${part}.svg)
endforeach()
add_custom_command(
  OUTPUT ${icon_svg}
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${VURIX_DIST_DIR}/icon/vurix.svg.in -DART=${PROJECT_SOURCE_DIR}/res/art
          -DOUTPUT=${icon_svg} -P ${VURIX_DIST_DIR}/icon/assemble.cmake
  DEPENDS ${VURIX_DIST_DIR}/icon/vurix.svg.in ${VURIX_DIST_DIR}/icon/assemble.cmake ${icon_parts}
  COMMENT "Drawing the icon"
  VERBATIM)
set(icon_files ${icon_svg})
install(FILES ${icon_svg} DESTINATION share/icons/hicolor/scalable/apps COMPONENT game)
foreach(size 16 24 32 48 64 128 256)
  set(png ${VURIX_DIST_BUILD_DIR}/icon-${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${icon_svg}
    DEPENDS ${icon_svg}
    COMMENT "Rendering the ${size} pixel icon"
    VERBATIM)
  list(APPEND icon_files ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${VURIX_APP_ID}.png
          COMPONENT game)
endforeach()
add_custom_target(vurix_icon ALL DEPENDS ${icon_files})

# Manual pages, with the project's version written in, compressed as Debian
# keeps them (-n: no time stamp, so the same page gives the same bytes).
set(manual_pages vurix.6 vurix-tool.6 vurix-levelc.6 vurix-lgr.6)
if(TARGET vurix-server)
  list(APPEND manual_pages vurix-server.8)
endif()
set(manual_files)
foreach(page ${manual_pages})
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  configure_file(${VURIX_DIST_DIR}/man/${page} ${VURIX_DIST_BUILD_DIR}/man/${page} @ONLY)
  set(gz ${VURIX_DIST_BUILD_DIR}/${page}.gz)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${VURIX_DIST_BUILD_DIR}/man/${page} ${gz}
    DEPENDS ${VURIX_DIST_BUILD_DIR}/man/${page}
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  list(APPEND manual_files ${gz})
  if(page STREQUAL "vurix-server.8")
    install(FILES ${gz} DESTINATION share/man/man${section} COMPONENT server)
  else()
    install(FILES ${gz} DESTINATION share/man/man${section} COMPONENT game)
  endif()
endforeach()
add_custom_target(vurix_manuals ALL DEPENDS ${manual_files})

# The server's systemd unit, installed but not enabled: the server package's
# scripts make its system user and data folder, never enable or start it.
# Configure again when a file is added to dist/, so a unit that arrives later is installed.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VURIX_DIST_DIR})
if(TARGET vurix-server AND EXISTS ${VURIX_DIST_DIR}/vurix-server.service)
  # The unit names the server by its installed path, which is the prefix's
  # bin/: /usr/bin in the package, /usr/local/bin after a default install.
  install(CODE "
    file(READ \"${VURIX_DIST_DIR}/vurix-server.service\" unit)
    string(REPLACE \"/usr/bin/vurix-server\" \"\${CMAKE_INSTALL_PREFIX}/bin/vurix-server\" unit \"\${unit}\")
    file(WRITE \"${CMAKE_BINARY_DIR}/vurix-server.service\" \"\${unit}\")"
    COMPONENT server)
  install(FILES ${CMAKE_BINARY_DIR}/vurix-server.service DESTINATION lib/systemd/system COMPONENT server)
endif()

# Each package's copyright (machine-readable, with the licences of the font
# faces rasterised into the archive) and its changelog, compressed.
set(VURIX_DEBIAN_DIR ${VURIX_DIST_DIR}/debian)
set(changelog_gz ${VURIX_DIST_BUILD_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${changelog_gz}
  COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${VURIX_DEBIAN_DIR}/changelog ${changelog_gz}
  DEPENDS ${VURIX_DEBIAN_DIR}/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(vurix_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${VURIX_DEBIAN_DIR}/copyright ${changelog_gz} DESTINATION share/doc/vurix COMPONENT game)
if(TARGET vurix-server)
  install(FILES ${VURIX_DEBIAN_DIR}/copyright ${changelog_gz} DESTINATION share/doc/vurix-server COMPONENT server)
endif()

include(${PROJECT_SOURCE_DIR}/cmake/package.cmake)
