# Release packages of the program by CPack: a .deb (Debian, Astra Linux) and an .rpm (ALT, RED OS).
# They hold what the install rules install (the program, zelkavo-admin, the shipped templates and the
# desktop files); the tests, benchmarks and fuzz targets have no install rules and stay out.
# scripts/package.sh builds both into dist/.
include(GNUInstallDirs)

# Debian wants the copyright and a compressed changelog in the package's documentation folder.
set(ZELKAVO_PACKAGE_DATE "Sun, 13 Dec 2026 12:00:00 +0000" CACHE STRING "Date of the package's changelog entry")
set(ZELKAVO_PACKAGE_MAINTAINER "Zelkavo developers <${ZELKAVO_SUPPORT_EMAIL}>")
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
find_program(ZELKAVO_GZIP gzip)
if(ZELKAVO_GZIP)
    # -n: no name and time stamp inside, so the same changelog gives the same bytes.
    execute_process(COMMAND ${ZELKAVO_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/packaging/changelog
        OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelkavo)
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelkavo)

set(CPACK_PACKAGE_NAME zelkavo)
set(CPACK_PACKAGE_VENDOR "Zelkavo")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZELKAVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "journal of acts of medical examination for intoxication")
# Lines of the long description stay within 80 columns, as Debian's control file wants them.
set(CPACK_PACKAGE_DESCRIPTION
    "Zelkavo keeps the journal of acts of medical examination for intoxication
for Russian medical organisations: one act per examined person with the
findings, two breath-alcohol tests read from a breathalyzer on a serial line
and the conclusion, printed on the organisation's form. The journal is kept
in an SQLite file, or shared by several workstations on a PostgreSQL server.
zelkavo-admin creates, copies and backs up journals and renders acts and the
journal from the command line.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ZELKAVO_SITE_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/dist/;/\\\\.git/")
# Folders in the package as a system's are, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# CPack installs what is built already: scripts/package.sh builds the program and zelkavo-admin alone, and the
# package test packs the test build as it stands, without building the benchmarks or anything else first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
find_program(ZELKAVO_RPMBUILD rpmbuild)
if(ZELKAVO_RPMBUILD)
    list(APPEND CPACK_GENERATOR RPM)
endif()

# Debian: zelkavo_<version>_<arch>.deb; the libraries it needs are found by dpkg-shlibdeps. The Qt
# plugins loaded at run time (the SQLite and PostgreSQL drivers, the X11 platform) are no linked
# libraries, so dpkg-shlibdeps cannot see them: their packages are named here.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZELKAVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZELKAVO_SITE_URL}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# RPM: the library requirements come from rpmbuild's own scan.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE "Proprietary")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Productivity")
set(CPACK_RPM_PACKAGE_URL "${ZELKAVO_SITE_URL}")
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
# No /usr/lib/.build-id links: the binaries carry no debug information to find by them.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none")
# The system's own folders are not the package's to own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/applications /usr/share/metainfo /usr/share/icons /usr/share/icons/hicolor /usr/share/man
    /usr/share/man/man1 /usr/lib/systemd /usr/lib/systemd/user /usr/share/doc)

include(CPack)
