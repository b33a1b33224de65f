# The browser's copy of the game's files (tools/pack_web_assets.py): the assets with their sounds as
# Ogg Vorbis, and the font cut to the characters the game shows, both made from the full sources in
# the build folder whenever an asset changes. The browser build packs them into tidewick.data; the
# desktop tests check them (every sound decodes, every text of the game has its glyphs).
set(TIDEWICK_FULL_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(TIDEWICK_WEB_PACKAGE "${CMAKE_BINARY_DIR}/web-package")
file(GLOB_RECURSE web_package_inputs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
add_custom_command(OUTPUT "${TIDEWICK_WEB_PACKAGE}/DejaVuSans.ttf"
  COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/tools/pack_web_assets.py" --assets "${CMAKE_SOURCE_DIR}/assets"
    --font "${TIDEWICK_FULL_FONT}" --out "${TIDEWICK_WEB_PACKAGE}"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/pack_web_assets.py" ${web_package_inputs}
  COMMENT "Packing the assets for the browser" VERBATIM)
add_custom_target(tidewick_web_package DEPENDS "${TIDEWICK_WEB_PACKAGE}/DejaVuSans.ttf")
