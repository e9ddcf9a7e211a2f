# The Debian package: `cpack` in the build folder writes brennic_<version>_<arch>.deb.
# dpkg-shlibdeps (dpkg-dev) derives the dependencies from the libraries the programs link;
# what they load at run time without linking is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brennic)
set(CPACK_PACKAGE_VENDOR "Brennic developers")
set(CPACK_PACKAGE_CONTACT "Brennic developers <maintainers@brennic.org>" CACHE STRING
    "The package's maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulator of a small economy")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Brennic reads a model of a small economy (consumers, producers, governments and the\n\
money links between them) from an XML file, runs it period by period and shows where\n\
the money goes: a 3-D relationship diagram and a time graph in one window. brennic-cli\n\
runs the same models headless, writes CSV and draws pictures.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${BRENNIC_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The EGL and GL drivers that draw headless and in the window, and a scalable font for
# the labels (found through fontconfig).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri, fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
