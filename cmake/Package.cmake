# The Debian package: `cmake --build --preset release --target package` writes
# kestrivane_<version>_<arch>.deb into the build folder. Depends comes from the shared libraries
# the programs and the web engine module link (dpkg-shlibdeps), plus what they load or run
# without linking it.
set(KV_PACKAGE_MAINTAINER "Kestrivane developers <packages@kestrivane.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrivane)
set(CPACK_PACKAGE_VENDOR "The Kestrivane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for two-channel dash camera recordings")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrivane plays the front and rear recordings of a car dash camera side by
side and in step, with the speed, G-forces, position and events stored in
each recording. It traces driven routes on a map, decrypts password-protected
recordings, writes event reports, and lists, formats and checks the camera's
SD card. kestrivane-cli does the same data work on the command line.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded or run, not linked: Qt's X11/Wayland platform plugins, libvlc's demuxers and decoders,
# the map pages' Leaflet, the format and check tools, the Korean font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, vlc-plugin-base, libjs-leaflet, dosfstools, exfatprogs, fonts-nanum")
# Unmounting a card and formatting a card device that needs root.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udisks2, pkexec")
# The map pages use Debian's Leaflet in place of the build folder's copy.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageLeaflet.cmake")
include(CPack)
