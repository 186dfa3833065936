# Reads engine/release, the DOSBox-X release that the launcher ships, into variables of the
# caller's scope named as its keys (QLF_ENGINE_VERSION, QLF_ENGINE_TARBALL_SHA256, ...).
#   include(engine_release.cmake)
#   qlf_read_engine_release()
function(qlf_read_engine_release)
  set(file "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../engine/release")
  file(STRINGS "${file}" lines REGEX "^[A-Z0-9_]+=")
  foreach(line IN LISTS lines)
    # A value of no quotes, spaces or $ but in ${KEY}.
    set(plain "[^ \"'$]*")
    string(REGEX MATCH "^([A-Z0-9_]+)=(${plain}(\\$\\{[A-Z0-9_]+\\}${plain})*)$" matched "${line}")
    if(NOT matched)
      message(FATAL_ERROR "${file}: not KEY=value with no quotes or spaces: ${line}")
    endif()
    set(key "${CMAKE_MATCH_1}")
    # ${KEY} of an earlier line, as the shell expands it.
    string(CONFIGURE "${CMAKE_MATCH_2}" value)
    set(${key} "${value}")
    set(${key} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()
