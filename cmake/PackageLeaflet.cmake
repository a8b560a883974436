# Runs in CPack's staging folder before the package is made: the copy of Leaflet beside the map
# pages becomes a link to the one libjs-leaflet installs, which the package depends on.
set(leaflet "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/kestrivane/map/leaflet")
if(NOT IS_DIRECTORY "${leaflet}")
  message(FATAL_ERROR "no map pages' Leaflet to replace at ${leaflet}")
endif()
file(REMOVE_RECURSE "${leaflet}")
file(CREATE_LINK ../../javascript/leaflet "${leaflet}" SYMBOLIC)
