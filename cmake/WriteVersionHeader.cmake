# Run at every build (cmake -P): writes the version header with the project version and, when
# the sources are a git checkout, the commit. configure_file leaves the header untouched when the
# text is the same, so only a new commit rebuilds the files that print the version.
#   -DSOURCE_DIR=... -DOUTPUT=... -DKYRIN_VERSION=...
set(KYRIN_COMMIT "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=12 HEAD
                  WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE commit RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND commit)
    set(KYRIN_COMMIT "${commit}")
    execute_process(COMMAND "${GIT_EXECUTABLE}" status --porcelain --untracked-files=no
                    WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE changes RESULT_VARIABLE failed
                    ERROR_QUIET)
    if(NOT failed AND changes)
      string(APPEND KYRIN_COMMIT "-dirty")
    endif()
  endif()
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/kyrin_version.h.in" "${OUTPUT}" @ONLY)
