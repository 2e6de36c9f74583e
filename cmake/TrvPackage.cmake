# The Debian package of everything that installs: `cpack -G DEB` in the build
# folder. It installs below /usr, so the filter and the PPDs land where CUPS
# looks; the libraries it needs are read off the programs by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME tavrel-printer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kovaro Instruments")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Label designer and printer drivers for the Tavrel Printer label printers")
set(CPACK_PACKAGE_DESCRIPTION
  "TavrelDesigner lays out address labels with barcodes and pictures, merges records into them and prints them on the Tavrel Printer models M1 to M5, directly over USB or through CUPS with the raster filter rastertokvxtrv and its PPDs.")
set(TRV_PACKAGE_MAINTAINER "Tavrel Printer developers <tavrel-printer@localhost>" CACHE STRING "The package's Maintainer field")
set(CPACK_PACKAGE_CONTACT ${TRV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The printer library the designer links ships in the package itself.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# What no program links but the designer or the print service needs at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups, cups-filters")
include(CPack)
