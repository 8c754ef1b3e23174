# Read by cpack before it packages: a Debian package of fr is for /usr. The paths built into fr,
# its launcher, its desktop files and its manual page are those of the configured prefix, so a
# build configured for another one cannot be packaged for /usr.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR
        "fr's Debian package is for /usr, but this build is configured for "
        "${CPACK_PACKAGING_INSTALL_PREFIX}. Configure a build with -DCMAKE_INSTALL_PREFIX=/usr "
        "and package that one (see scripts/package-check.sh).")
endif()
