# The fingerprint of the files the bots' runs in docs/difficulty.md depend on: the level scenes
# and the templates they place (the plug, the phones, the coils and the rest). It is the SHA-256
# of one line per file, "<file's SHA-256>  <path under assets/>", in path order.
#   cmake -DSOURCE=. -P tools/difficulty-fingerprint.cmake            prints it (make-levels)
#   cmake -DSOURCE=. -DCHECK=1 -P tools/difficulty-fingerprint.cmake  fails when the report's
#                                                                     differs (a test)
get_filename_component(SOURCE "${SOURCE}" ABSOLUTE)
file(GLOB files RELATIVE "${SOURCE}/assets" "${SOURCE}/assets/scenes/Level*.json"
    "${SOURCE}/assets/templates/*.json")
list(SORT files)
set(lines "")
foreach(path IN LISTS files)
    file(SHA256 "${SOURCE}/assets/${path}" hash)
    string(APPEND lines "${hash}  ${path}\n")
endforeach()
string(SHA256 fingerprint "${lines}")

if(NOT CHECK)
    message("${fingerprint}")
    return()
endif()
set(report "${SOURCE}/docs/difficulty.md")
set(recorded "")
if(EXISTS "${report}")
    file(STRINGS "${report}" found REGEX "^Fingerprint of the level files: `[0-9a-f]+`")
    string(REGEX REPLACE ".*`([0-9a-f]+)`.*" "\\1" recorded "${found}")
endif()
if(NOT recorded STREQUAL fingerprint)
    message(FATAL_ERROR "docs/difficulty.md is stale: the level scenes or templates changed since "
        "its bot runs (recorded fingerprint \"${recorded}\", now ${fingerprint}); run "
        "tools/make-levels --report after building build/chargeline")
endif()
message(STATUS "docs/difficulty.md matches the level files")
