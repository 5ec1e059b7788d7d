# Runs the game (EXE) in a fresh folder (WORK/NAME) with ARGS and checks its exit status (STATUS),
# that its output contains OUTPUT when given and lacks NO_OUTPUT when given, that PNG, when
# given, was written as a PNG, and that JSONL, when given, holds a line containing JSONL_TEXT.
# Preferences and analytics go to that folder, never to the user's own, unless ARGS names
# files of its own; with DEFAULT_FILES set, the run is left to its defaults (the user's files,
# pointed into the folder's user/, below). Shell commands: SETUP runs in the folder before the
# game, CHECK after it (and must succeed). LIMIT_FILE_SIZE runs the game under "ulimit -f"
# (the game itself must keep a write past it from ending the run). SIGNAL (TERM, INT, KILL) is
# sent once the game has reported its start (with SIGNAL_AFTER: a second after an analytics
# line holding that text), and it must end within 30 s.
set(dir "${WORK}/${NAME}")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")

function(run_in_folder what command)
    execute_process(COMMAND sh -c "${command}" WORKING_DIRECTORY "${dir}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "chargeline ${ARGS}: ${what} \"${command}\" failed (${status})\n${out}${err}")
    endif()
endfunction()
if(DEFINED SETUP)
    run_in_folder("setup" "${SETUP}")
endif()

# Through the shell, so ARGS is taken as written (an empty "" stays an argument). The user's
# default files are pointed into the folder too (user/), so no run can reach the real ones.
set(run "export CHARGELINE_PREFS='${dir}/user/prefs.json' XDG_CONFIG_HOME='${dir}/user' \
XDG_DATA_HOME='${dir}/user'; exec '${EXE}' ${ARGS}")
if(NOT ARGS MATCHES "--analytics" AND NOT DEFAULT_FILES)
    string(APPEND run " --analytics '${dir}/analytics.jsonl'")
endif()
if(NOT ARGS MATCHES "--prefs" AND NOT DEFAULT_FILES)
    string(APPEND run " --prefs '${dir}/prefs.json'")
endif()
if(DEFINED LIMIT_FILE_SIZE)
    set(run "ulimit -f ${LIMIT_FILE_SIZE}; ${run}")
endif()
if(DEFINED SIGNAL)
    # A background job starts with SIGINT ignored: the game gets it back at its default.
    string(REPLACE "exec '${EXE}'" "exec env --default-signal=INT '${EXE}'" run "${run}")
    set(settle ":")
    if(DEFINED SIGNAL_AFTER)
        set(settle "sleep 1")
    endif()
    set(run "(${run}) & pid=$!
        i=0; while ! grep -q '${SIGNAL_AFTER}' analytics.jsonl 2>/dev/null && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done
        ${settle}
        kill -${SIGNAL} $pid
        i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done
        if kill -0 $pid 2>/dev/null; then echo 'still running 30 s after SIG${SIGNAL}'; kill -KILL $pid; fi
        wait $pid")
endif()
execute_process(COMMAND sh -c "${run}" WORKING_DIRECTORY "${dir}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(NOT status STREQUAL "${STATUS}")
    message(FATAL_ERROR "chargeline ${ARGS}: exit status ${status}, expected ${STATUS}\n${all}")
endif()
if(DEFINED OUTPUT)
    string(FIND "${all}" "${OUTPUT}" at)
    if(at LESS 0)
        message(FATAL_ERROR "chargeline ${ARGS}: output lacks \"${OUTPUT}\":\n${all}")
    endif()
endif()
if(DEFINED NO_OUTPUT)
    string(FIND "${all}" "${NO_OUTPUT}" at)
    if(at GREATER_EQUAL 0)
        message(FATAL_ERROR "chargeline ${ARGS}: output has \"${NO_OUTPUT}\":\n${all}")
    endif()
endif()
if(DEFINED PNG)
    if(NOT EXISTS "${dir}/${PNG}")
        message(FATAL_ERROR "chargeline ${ARGS}: ${PNG} was not written\n${all}")
    endif()
    file(READ "${dir}/${PNG}" signature LIMIT 8 HEX)
    if(NOT signature STREQUAL "89504e470d0a1a0a")
        message(FATAL_ERROR "chargeline ${ARGS}: ${PNG} is not a PNG (starts with ${signature})")
    endif()
endif()
if(DEFINED JSONL)
    if(NOT EXISTS "${dir}/${JSONL}")
        message(FATAL_ERROR "chargeline ${ARGS}: ${JSONL} was not written\n${all}")
    endif()
    file(STRINGS "${dir}/${JSONL}" lines)
    set(found FALSE)
    foreach(line IN LISTS lines)
        string(FIND "${line}" "${JSONL_TEXT}" at)
        if(at GREATER_EQUAL 0)
            set(found TRUE)
        endif()
    endforeach()
    if(NOT found)
        message(FATAL_ERROR "chargeline ${ARGS}: no line of ${JSONL} has \"${JSONL_TEXT}\":\n${lines}")
    endif()
endif()
if(DEFINED CHECK)
    run_in_folder("check" "${CHECK}")
endif()
message(STATUS "chargeline ${ARGS}: exit ${status} as expected")
