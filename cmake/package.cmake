# The Debian packages, made from the install rules by CPack (scripts/package.sh
# builds them), one per install component:
#   vurix         the game (in /usr/games) and its tools
#   vurix-server  the game server, its manual page and its systemd unit
# Runtime dependencies are computed from each package's binaries by
# dpkg-shlibdeps, never listed by hand, so the server's package names no SDL,
# GL or sound library.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
if(TARGET vurix-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_PACKAGE_NAME vurix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vurix")
set(VURIX_PACKAGE_MAINTAINER "vurix maintainers <maintainers@users.noreply.c-seed-90ac1c8a.example>"
    CACHE STRING "The Maintainer field of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${VURIX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VURIX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME vurix)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_COMPONENT_GAME_DESCRIPTION "two-dimensional motorbike physics game
A rider on a two-wheeled bike crosses a level made of polygons: take every
apple, then touch a flower to finish. The simulation is deterministic, so
every run is a replay that plays back exactly the same on any machine.
Comes with 55 levels, each with a replay that finishes it, and the
companion tools vurix-tool, vurix-levelc and vurix-lgr.")
# The one library no binary names: libepoxy and SDL open the OpenGL library
# (libGL.so.1) at run time, so dpkg-shlibdeps cannot see it. Added to the
# computed list.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "libgl1")
set(CPACK_DEBIAN_GAME_PACKAGE_SUGGESTS "vurix-server")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME vurix-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "game server for vurix
The server of the vurix motorbike game: players log in, chat, watch each
other ride live and take part in timed battles; it checks every finished
run by playing its inputs again before it stores the time, in SQLite or a
shared PostgreSQL database. Comes with a systemd unit, installed disabled.")
# The maintainer scripts make and, on purge, remove the system user the unit
# runs as and its data folder.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/dist/debian/vurix-server/postinst;${PROJECT_SOURCE_DIR}/dist/debian/vurix-server/postrm")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
