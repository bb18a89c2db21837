# The Debian package, made by CPack from the install rules: in a build
# folder configured with CMAKE_INSTALL_PREFIX=/usr, run `cpack -G DEB`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${KREL_AUTHOR}")
set(CPACK_PACKAGE_CONTACT "${KREL_AUTHOR} <${KREL_EMAIL}>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KREL_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check and shift frame-numbered subtitle files")
set(CPACK_PACKAGE_DESCRIPTION
    "Krel works on subtitle files that hold one subtitle a line, such as
{100}{200}Hello. It reports every malformed line by its number, in a
message and in the file krel_err.txt, and moves every well-formed line by
the same number of frames into a new file, its text byte for byte.
The package holds the window program krel, the timing window krel-timing,
which shows a file's lines and applies every timing fix (shift, frame rate,
two-point sync, align) with undo, and the command krel-cli for scripts and
batch work.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries (Qt 6, libstdc++, libc, and FFmpeg's
# and WebRTC's where krel-cli reads films); the platform plugin that draws
# the window on X11 is loaded at run time, so it is named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The window's labels are laid out in DejaVu Sans Condensed; without it
# fontconfig falls back to a wider face and the offset row crowds.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian's copyright file, in its machine-readable form with the SPDX
# identifier, made from LICENSE so the license text lives in one place.
if(UNIX AND NOT APPLE)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE krel_license)
  string(STRIP "${krel_license}" krel_license)
  string(REPLACE "\n" "\n " krel_license " ${krel_license}")
  # Blank lines become " ." lines. Twice: a match takes the line end that a
  # second blank line right after it would need, so one pass does every other one.
  string(REGEX REPLACE "\n +\n" "\n .\n" krel_license "${krel_license}")
  string(REGEX REPLACE "\n +\n" "\n .\n" krel_license "${krel_license}")
  # Written beside and copied only when changed, so a new configure run
  # leaves the installed file's time alone.
  file(WRITE ${PROJECT_BINARY_DIR}/data/copyright.new
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Krel
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}
Source: ${KREL_HOMEPAGE}

Files: *
Copyright: 2026 The Krel developers
License: MIT
${krel_license}
")
  configure_file(${PROJECT_BINARY_DIR}/data/copyright.new ${PROJECT_BINARY_DIR}/data/copyright COPYONLY)
  install(FILES ${PROJECT_BINARY_DIR}/data/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/krel)
endif()

include(CPack)
