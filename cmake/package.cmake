# The Debian package, made from the install rules by CPack (scripts/package.sh
# builds it). Runtime dependencies are computed from the installed binaries
# by dpkg-shlibdeps, never listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vurix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vurix")
set(CPACK_PACKAGE_CONTACT "vurix developers <vurix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-dimensional motorbike physics game")
set(CPACK_PACKAGE_DESCRIPTION "A rider on a two-wheeled bike crosses a level made of polygons: take every
apple, then touch a flower to finish. The simulation is deterministic, so
every run is a replay that plays back exactly the same on any machine. Comes
with 55 levels, each with a replay that finishes it, the companion tools
vurix-tool, vurix-levelc and vurix-lgr, and the game server.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The one library no binary names: libepoxy and SDL open the OpenGL library
# (libGL.so.1) at run time, so dpkg-shlibdeps cannot see it. Added to the
# computed list.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
