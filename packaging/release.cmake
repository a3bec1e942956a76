# The release the packaging files describe: the newest entry of packaging/changelog (Debian's
# format), which must be the project's version. Sets MARLQUIN_RELEASE_DATE (YYYY-MM-DD) and
# MARLQUIN_RELEASE_EPOCH (seconds), so that the manual pages and the AppStream release carry the
# changelog's date rather than the day of the build.
set(MARLQUIN_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MARLQUIN_CHANGELOG})
file(STRINGS ${MARLQUIN_CHANGELOG} changelogHead LIMIT_COUNT 1)
if(NOT changelogHead MATCHES "^marlquin \\(([^)]+)\\)")
  message(FATAL_ERROR "${MARLQUIN_CHANGELOG}: the first line names no version of marlquin")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${MARLQUIN_CHANGELOG} is at ${CMAKE_MATCH_1}, the project at ${PROJECT_VERSION}: "
                      "add a changelog entry for ${PROJECT_VERSION}")
endif()
file(STRINGS ${MARLQUIN_CHANGELOG} changelogSignatures REGEX "^ -- ")
list(GET changelogSignatures 0 newestSignature)
string(REGEX REPLACE "^ -- .*>  " "" releaseDate "${newestSignature}")
execute_process(COMMAND date -u -d "${releaseDate}" +%s OUTPUT_VARIABLE MARLQUIN_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE dateFailed)
if(dateFailed)
  message(FATAL_ERROR "${MARLQUIN_CHANGELOG}: the date \"${releaseDate}\" cannot be read")
endif()
execute_process(COMMAND date -u -d "@${MARLQUIN_RELEASE_EPOCH}" +%F OUTPUT_VARIABLE MARLQUIN_RELEASE_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE)
