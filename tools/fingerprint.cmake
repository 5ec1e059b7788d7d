# The fingerprint of the files a generated document depends on: the SHA-256 of one line per
# file, "<file's SHA-256>  <path>", in path order (the path under assets/ for a data file,
# under the source tree for the rest).
#   OF=difficulty  docs/difficulty.md, the bots' runs: the level scenes and the templates they
#                  place (the plug, the phones, the coils and the rest)
#   OF=maps        docs/levels/*.png, the maps of the levels: those, the main scene (its sun
#                  lights the maps), the renderer, the meshes, the 3D labels and their font
#                  (the distance marks) and the map's own code
#   cmake -DSOURCE=. -DOF=maps -P tools/fingerprint.cmake            prints it (make-levels)
#   cmake -DSOURCE=. -DOF=maps -DCHECK=1 -P tools/fingerprint.cmake  fails when the one the
#                                                                   document records differs
get_filename_component(SOURCE "${SOURCE}" ABSOLUTE)
set(inputs "assets/scenes/Level*.json" "assets/templates/*.json")
if(OF STREQUAL "difficulty")
    set(document "docs/difficulty.md")
    set(what "docs/difficulty.md is")
    set(label "Fingerprint of the level files")
    set(regenerate "tools/make-levels --report after building build/chargeline")
elseif(OF STREQUAL "maps")
    list(APPEND inputs "assets/scenes/Main.json" "assets/fonts/*.ttf" "engine/render/*.cpp"
        "engine/render/*.h" "engine/mesh/*.cpp" "engine/mesh/*.h" "engine/ui/TextLabel3D.*"
        "engine/ui/Font.*" "engine/ui/TextLayout.*" "app/LevelMap.cpp" "app/LevelMap.h")
    set(document "docs/levels.md")
    set(what "docs/levels/ (the maps; their fingerprint is in docs/levels.md) is")
    set(label "Fingerprint of what the maps are drawn from")
    set(regenerate "tools/make-levels --maps after building the Release build/chargeline")
else()
    message(FATAL_ERROR "tools/fingerprint.cmake: OF must be difficulty or maps, not \"${OF}\"")
endif()
list(TRANSFORM inputs PREPEND "${SOURCE}/")
file(GLOB files RELATIVE "${SOURCE}" ${inputs})
list(SORT files)
set(lines "")
foreach(path IN LISTS files)
    file(SHA256 "${SOURCE}/${path}" hash)
    string(REGEX REPLACE "^assets/" "" shown "${path}")
    string(APPEND lines "${hash}  ${shown}\n")
endforeach()
string(SHA256 fingerprint "${lines}")

if(NOT CHECK)
    message("${fingerprint}")
    return()
endif()
set(recorded "")
if(EXISTS "${SOURCE}/${document}")
    file(STRINGS "${SOURCE}/${document}" found REGEX "^${label}: `[0-9a-f]+`")
    string(REGEX REPLACE ".*`([0-9a-f]+)`.*" "\\1" recorded "${found}")
endif()
if(NOT recorded STREQUAL fingerprint)
    message(FATAL_ERROR "${what} stale: files it is made from changed since (recorded "
        "fingerprint \"${recorded}\", now ${fingerprint}); run ${regenerate}")
endif()
message(STATUS "${document} records the fingerprint of the files as they are")
