# What `cmake --install` puts on the system, and the Debian package built from it with CPack:
# tovra in bin/, the freedesktop entry, the icon (the web client's own, as SVG and as PNGs drawn
# from it at build time) and the AppStream metainfo. Nothing of the tests is installed.
include(GNUInstallDirs)

set(TOVRA_APP_ID app.tovra.Tovra)
set(icon_svg ${CMAKE_SOURCE_DIR}/apps/web/public/favicon.svg)

install(TARGETS tovra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/${TOVRA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${TOVRA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TOVRA_APP_ID}.svg)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_pngs)
foreach(size 16 24 32 48 64 128 256 512)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}/${TOVRA_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${icon_svg} -o ${png}
    DEPENDS ${icon_svg}
    VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(tovra_icons ALL DEPENDS ${icon_pngs})

# The Debian package: `cpack -G DEB` in the build folder (scripts/package does it all).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovra)
set(CPACK_PACKAGE_VENDOR Tovra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tovra desktop: projects, chats and issues for your team")
set(CPACK_PACKAGE_DESCRIPTION
    "One window with the Tovra web client, connected to a self-hosted Tovra server or keeping\n every record on this device when it works offline.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tovra)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tovra desktop <desktop@tovra.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries from dpkg-shlibdeps; libcurl by hand, as it is loaded at run time where the tools
# cannot see it (7.85 has every function and option the proxy uses); the colour emoji font so
# that reactions and the emoji picker draw their glyphs on a desktop that has none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0), fonts-noto-color-emoji")
include(CPack)
