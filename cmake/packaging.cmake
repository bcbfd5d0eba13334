# packaging.cmake: what a release holds beyond the programs and libraries (whose own install()
# rules put them in place), and the .deb that CPack makes of it. `make dist` (tools/dist.sh)
# drives it; the version is the project version, as everywhere.
# The README and the notes that the manual pages point to: the JSON of morvex-scan, its salvage
# reader, the C interface.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/morvex-scan-json.md
              ${PROJECT_SOURCE_DIR}/docs/salvage.md ${PROJECT_SOURCE_DIR}/docs/API.md
        DESTINATION share/doc/morvex)

set(CPACK_PACKAGE_NAME morvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "lists, tests and extracts Kelpa archives of the ZX Spectrum")
set(CPACK_PACKAGE_DESCRIPTION
    "morvex lists, tests and extracts the archives of the Kelpa archiver of the ZX Spectrum\n\
(Hobeta files NAME.$Z and volumes NAME.$Z0 to NAME.$Z9). morvex-scan finds, tests and\n\
extracts every archive of a collection (Hobeta files, .trd and .scl disk images, zip\n\
files and other containers), with a JSON report and a salvage reader for damaged\n\
archives. morvex-pack makes such archives; morvex-image writes TR-DOS files into .scl\n\
containers and .trd disk images; morvex-view shows BASIC programs, screens (as PNG) and\n\
other ZX Spectrum files. libmorvex is the C library under them all.")
set(CPACK_PACKAGE_CONTACT "MORVEX developers")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "MORVEX developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# libmorvex.so.1: a shlibs file, and ldconfig run when the package comes and goes.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_FILE_NAME "morvex_${PROJECT_VERSION}_amd64.deb")
# The libraries it needs, as dpkg-shlibdeps reads them from the programs.
find_program(MORVEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(MORVEX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
