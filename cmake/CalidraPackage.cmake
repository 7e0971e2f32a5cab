# The Debian package: `cmake --build --preset default --target package`
# makes calidra_VERSION_ARCH.deb in the build folder, with what
# `cmake --install` puts in a prefix, under /usr.
include_guard(GLOBAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME calidra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "Calidra developers <calidra@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages, at the versions the binaries need, come from
# dpkg-shlibdeps; it finds the platform's own libraries, which the package
# carries, through their RPATHs.
# The system font is only opened at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
# libcurl is opened only by the boards that read another machine.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libcurl4)
# CPack gives any package with libraries under /usr/lib maintainer scripts
# that run ldconfig; they find nothing of ours, since lib/calidra is in no
# search path, but they keep the package known to dpkg after a removal until
# it is purged.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray monitor of motherboard temperatures and fans")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Calidra shows up to four temperatures of the hardware-monitoring chip
(Winbond W83781D/W83782D/W83697HF, LM78, LM87, IT8705F, or the file a VIA
driver publishes) in the tray of its Deskbar, as seven-segment LED digits
in threshold colours, with a table of every reading on hover. The Deskbar
brings it back at its next start, and can start at login.")
# The item's resources live inside the executable itself: never strip it.
set(CPACK_STRIP_FILES OFF)

include(CPack)
