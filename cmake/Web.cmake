# The browser build (configured with emcmake by tools/build-web): the same targets as the
# desktop, on what emscripten has built in. The libraries the desktop finds as packages are
# made here under the same target names, so the rest of CMakeLists.txt does not change:
#   glm, nlohmann-json, CLI11, stb   the Debian headers (header-only; stb's code compiled here)
#   Bullet                           compiled from Debian's source package (CHARGELINE_BULLET_SOURCE)
#   SDL2, epoxy                      empty: the browser backend uses emscripten's HTML5 API and
#                                    WebGL 2 (engine/platform/Web*.cpp, engine/render/Gl.h)
set(CHARGELINE_BULLET_SOURCE "" CACHE PATH "Bullet's unpacked source tree (tools/build-web fetches it)")
if(NOT EXISTS "${CHARGELINE_BULLET_SOURCE}/src/btBulletDynamicsCommon.h")
    message(FATAL_ERROR "CHARGELINE_BULLET_SOURCE must name Bullet's source tree (run tools/build-web)")
endif()
# Built for size: the download is what a phone waits for. -Oz against -O3 (Release): the wasm
# 2.30 MB -> 1.54 MB, 741 KB -> 555 KB gzip, and level 1 plays at the same rate.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Oz -DNDEBUG")
add_link_options(-Oz)
set(CHARGELINE_TESTS OFF CACHE BOOL "" FORCE)
set(CHARGELINE_BENCH OFF CACHE BOOL "" FORCE)
set(CHARGELINE_SANITIZE OFF CACHE BOOL "" FORCE)

# Only these folders of /usr/include: the whole of it would bring the host's C library in.
set(host_include ${CMAKE_BINARY_DIR}/host-include)
foreach(dir glm nlohmann CLI)
    if(NOT EXISTS ${host_include}/${dir})
        file(MAKE_DIRECTORY ${host_include})
        file(CREATE_LINK /usr/include/${dir} ${host_include}/${dir} SYMBOLIC)
    endif()
endforeach()
foreach(name glm::glm nlohmann_json::nlohmann_json CLI11::CLI11)
    add_library(${name} INTERFACE IMPORTED)
    target_include_directories(${name} SYSTEM INTERFACE ${host_include})
endforeach()
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)

# Debian links stb as a library; here its code is compiled from the same headers.
add_library(web_stb STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cmake/WebStb.cpp)
target_include_directories(web_stb SYSTEM PUBLIC /usr/include/stb)
add_library(PkgConfig::STB ALIAS web_stb)

# Bullet's collision, dynamics and linear-math parts, the float build, without exceptions
# (it throws none; code built with them calls through slower exception-catching wrappers).
file(GLOB_RECURSE bullet_sources
    ${CHARGELINE_BULLET_SOURCE}/src/BulletCollision/*.cpp
    ${CHARGELINE_BULLET_SOURCE}/src/BulletDynamics/*.cpp
    ${CHARGELINE_BULLET_SOURCE}/src/LinearMath/*.cpp)
add_library(web_bullet STATIC ${bullet_sources})
target_include_directories(web_bullet SYSTEM PUBLIC ${CHARGELINE_BULLET_SOURCE}/src)
target_compile_options(web_bullet PRIVATE -w)
add_library(PkgConfig::BULLET ALIAS web_bullet)

# Everything made after this point: the runtime reports failures by exception (no threads).
add_compile_options(-fexceptions)
# Its compiler finds the coroutine types in std::experimental (engine/core/Coroutine.h), and
# says at every coroutine that a later version will not.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

function(chargeline_web_executable target)
    set_target_properties(${target} PROPERTIES SUFFIX ".html")
    target_link_options(${target} PRIVATE
        -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
        -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
        -sENVIRONMENT=web
        # Debian's emscripten 3.1.6 cannot run its HTML minifier (it passes it a list).
        -sMINIFY_HTML=0
        "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
        --preload-file ${CMAKE_BINARY_DIR}/web-assets@/assets
        --shell-file ${CMAKE_CURRENT_SOURCE_DIR}/app/web/shell.html)
    # The assets made small for the download (tools/web-assets: compact JSON, the font cut to
    # the baked glyphs), packed at link time: a changed data file makes a new package.
    file(GLOB_RECURSE assets CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assets/*)
    set(packer ${CMAKE_CURRENT_SOURCE_DIR}/tools/web-assets)
    set(font_source ${CMAKE_CURRENT_SOURCE_DIR}/engine/ui/Font.cpp)
    set(stamp ${CMAKE_BINARY_DIR}/web-assets.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${packer} ${CMAKE_CURRENT_SOURCE_DIR}/assets ${font_source}
                ${CMAKE_BINARY_DIR}/web-assets
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${packer} ${font_source} ${assets}
        COMMENT "Making the assets small for the browser")
    add_custom_target(${target}_assets DEPENDS ${stamp})
    add_dependencies(${target} ${target}_assets)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/app/web/shell.html ${stamp})
endfunction()
