# Where `cmake --install` puts the game (GNUInstallDirs; the Debian package sets
# CMAKE_INSTALL_BINDIR=games under the prefix /usr) and how CPack makes the Debian package of it.
# The program finds its assets in ../share/tidewick from its own folder (engine/platform/AssetFolders).
set(CMAKE_INSTALL_DOCDIR "share/doc/tidewick" CACHE PATH "Documentation (the licence and notices)")
include(GNUInstallDirs)

set(TIDEWICK_APP_ID io.tidewick.Tidewick)
install(TARGETS tidewick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tidewick)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${TIDEWICK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${TIDEWICK_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${TIDEWICK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${TIDEWICK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The icons are drawn by tools/draw_icon.py; the menu takes them by the application's id.
foreach(size 48 64 128 256 512)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/tidewick-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${TIDEWICK_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A Debian package's licence is read from /usr/share/doc/<package>/copyright, in the machine-readable form.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: its library dependencies are read from the binary (dpkg-shlibdeps); the font
# it draws with is a data package, so it is named.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tidewick)
set(CPACK_PACKAGE_VENDOR "The Tidewick developers")
set(CPACK_PACKAGE_CONTACT "The Tidewick developers <tidewick@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual magnet-fishing game for touch screens")
set(CPACK_PACKAGE_DESCRIPTION "Cast a magnet over the water, steer it back along a lane of floating coins
and reel in coins and big objects; the catch buys a longer line, a stronger
magnet and more income. Plays with a mouse, a touch screen or a game controller.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_SOURCE_DIR}/build/deb)
include(CPack)
