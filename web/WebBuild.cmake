# The browser build: included by the top CMakeLists.txt instead of the host's package look-ups when
# CMake runs under emscripten (scripts/web/build does that). The libraries come from the sysroot
# scripts/web/build-deps makes; each gets the imported target name the host build uses, so the
# targets above link the same names on both.
set(TIDEWICK_WEB_SYSROOT "" CACHE PATH "Sysroot made by scripts/web/build-deps")
if(NOT EXISTS "${TIDEWICK_WEB_SYSROOT}/lib/libSDL2.a")
  message(FATAL_ERROR "TIDEWICK_WEB_SYSROOT must name the sysroot of scripts/web/build-deps")
endif()
set(sys "${TIDEWICK_WEB_SYSROOT}")

# EPOXY stays empty: WebGL2 has no loader, its functions come from emscripten's GL library (linked
# by -sMAX_WEBGL_VERSION below), and OpenAL is emscripten's too.
foreach(name SDL2 EPOXY BULLET OPENAL SQLITE3)
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
endforeach()
target_include_directories(PkgConfig::SDL2 SYSTEM INTERFACE "${sys}/include/SDL2")
target_link_libraries(PkgConfig::SDL2 INTERFACE "${sys}/lib/libSDL2.a")
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE "${sys}/include/bullet")
target_link_libraries(PkgConfig::BULLET INTERFACE
  "${sys}/lib/libBulletSoftBody.a" "${sys}/lib/libBulletDynamics.a"
  "${sys}/lib/libBulletCollision.a" "${sys}/lib/libLinearMath.a")
target_link_libraries(PkgConfig::OPENAL INTERFACE openal)
target_include_directories(PkgConfig::SQLITE3 SYSTEM INTERFACE "${sys}/include")
target_link_libraries(PkgConfig::SQLITE3 INTERFACE "${sys}/lib/libsqlite3.a")
foreach(target nlohmann_json::nlohmann_json glm::glm)
  add_library(${target} INTERFACE IMPORTED)
  target_include_directories(${target} SYSTEM INTERFACE "${sys}/include")
endforeach()
set(TIDEWICK_STB_DIR "${sys}/include/stb")

# Files are preloaded into the page's file system: the packed assets (web/WebPackage.cmake) at
# /assets, the cut of the one font the game draws with (every other name falls back to it) where
# the renderer looks for the full one on the desktop.
set(TIDEWICK_ASSET_DIR "/assets")
include(web/WebPackage.cmake)

# The game throws and catches file errors, so exceptions stay on (emscripten turns them off by
# default). C++20's coroutine header comes from web/include (see there).
add_compile_options(-fexceptions)
include_directories(SYSTEM "${CMAKE_SOURCE_DIR}/web/include")
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Built for a phone's download: the game's code for size with link-time optimisation (the
# libraries come as built by scripts/web/build-deps), the whole module shrunk again at link, and
# the JavaScript minified by the closure compiler. -Os rather than -Oz: the module is within 1 %
# of -Oz's size, and -Oz's refusal to inline the small vector and matrix functions made the frame
# about twice as long as the -O3 build's, -Os's about as long.
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
add_compile_options(-flto)
add_link_options(-Os -flto --closure=1)

# WebGL2 only (the renderer needs GL ES 3.0); the heap grows with the scenes; the preference store
# lives on IndexedDB (mounted by web/pre.js); OpenAL is emscripten's.
add_link_options(-fexceptions -sUSE_SDL=0 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -lidbfs.js "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  "SHELL:--preload-file ${TIDEWICK_WEB_PACKAGE}/assets@/assets"
  "SHELL:--preload-file ${TIDEWICK_WEB_PACKAGE}/DejaVuSans.ttf@${TIDEWICK_FULL_FONT}")
