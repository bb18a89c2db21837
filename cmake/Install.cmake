# Install rules: the programs, and on Linux and the BSDs their desktop
# integration (menu entry, icons, AppStream metainfo) and manual pages.
include(GNUInstallDirs)

set(KREL_APPSTREAM_ID invalid.krel.Krel)
set(KREL_TIMING_APPSTREAM_ID invalid.krel.KrelTiming)
set(KREL_ICON_SIZES 16 24 32 48 64 128 256)
set(krel_data ${PROJECT_SOURCE_DIR}/data)
set(krel_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/krel)

install(TARGETS krel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET krel-cli-media)
  install(TARGETS krel-cli-media RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/krel)
endif()
foreach(window krel krel-timing)
  if(TARGET ${window})
    install(TARGETS ${window} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${krel_docdir})

if(NOT UNIX OR APPLE)
  return()
endif()

# Manual pages go compressed, as Debian installs them; gzip -n keeps the
# bytes the same from build to build.
find_program(KREL_GZIP gzip)
set(krel_man_pages krel-cli.1)
foreach(window krel krel-timing)
  if(TARGET ${window})
    list(APPEND krel_man_pages ${window}.1)
  endif()
endforeach()
set(krel_man_files)
foreach(page IN LISTS krel_man_pages)
  set(copy ${PROJECT_BINARY_DIR}/man/${page})
  if(KREL_GZIP)
    add_custom_command(OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${krel_data}/man/${page} ${copy}
      COMMAND ${KREL_GZIP} -9nf ${copy}
      DEPENDS ${krel_data}/man/${page}
      COMMENT "Compressing the manual page ${page}"
      VERBATIM)
    list(APPEND krel_man_files ${copy}.gz)
  else()
    configure_file(${krel_data}/man/${page} ${copy} COPYONLY)
    list(APPEND krel_man_files ${copy})
  endif()
endforeach()
add_custom_target(krel_man_pages ALL DEPENDS ${krel_man_files})
install(FILES ${krel_man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The menu entries, their icon and the metainfo describe the window
# programs: without them they would announce programs that are not there.
if(NOT TARGET krel)
  message(STATUS "The window programs are not built: no menu entries, icons or metainfo")
  return()
endif()

install(FILES ${krel_data}/krel.desktop ${krel_data}/krel-timing.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
set(krel_icons ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
install(FILES ${krel_data}/icons/krel.svg DESTINATION ${krel_icons}/scalable/apps)
foreach(size IN LISTS KREL_ICON_SIZES)
  install(FILES ${krel_data}/icons/hicolor/${size}x${size}/apps/krel.png
          DESTINATION ${krel_icons}/${size}x${size}/apps)
endforeach()

# The metainfo names the same author, home page and address as the About
# text, escaped for XML since a distributor may set any text.
function(krel_xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
string(REGEX REPLACE "/+$" "" krel_site "${KREL_HOMEPAGE}")
set(metainfo_author "${KREL_AUTHOR}")
set(metainfo_homepage "${KREL_HOMEPAGE}")
set(metainfo_email "${KREL_EMAIL}")
set(metainfo_screenshot "${krel_site}/docs/window.png")
set(metainfo_timing_screenshot "${krel_site}/docs/timing-shifted-100.png")
foreach(field author homepage email screenshot timing_screenshot)
  krel_xml_escape(metainfo_${field} "${metainfo_${field}}")
endforeach()
set(krel_metainfo ${PROJECT_BINARY_DIR}/data/${KREL_APPSTREAM_ID}.metainfo.xml)
configure_file(${krel_data}/${KREL_APPSTREAM_ID}.metainfo.xml.in ${krel_metainfo} @ONLY)
set(krel_timing_metainfo ${PROJECT_BINARY_DIR}/data/${KREL_TIMING_APPSTREAM_ID}.metainfo.xml)
configure_file(${krel_data}/${KREL_TIMING_APPSTREAM_ID}.metainfo.xml.in ${krel_timing_metainfo} @ONLY)
install(FILES ${krel_metainfo} ${krel_timing_metainfo} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
