# Checks the game's DOS folder before anything is staged or installed from it: the emulator mounts
# it as drive C and runs QLF.BAT, so every name in it must be one that DOS can open, and nothing in
# it may lead out of it (a link to /etc would ship the build machine's files).
#
#   qlf_check_game_folder(<folder> <out>)   sets <out> to the folder's entries (relative paths,
#                                            folders too), or stops with the reason
#   cmake -DQLF_GAME_DIR=<folder> -P game_folder.cmake    the same check, for the shell scripts

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(_qlf_game_refuse folder reason)
  message(FATAL_ERROR "Game folder ${folder}: ${reason}")
endfunction()

# A folder's path as a glob pattern that matches only itself ([ * ? are a glob's own).
function(qlf_glob_escape path out)
  string(REGEX REPLACE "([[*?])" "[\\1]" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# One part of a path as DOS names it: at most 8 characters, a dot and at most 3 more, from the
# characters that DOS allows in a name (letters and digits are read in either case).
function(_qlf_is_dos_name part out)
  set(${out} FALSE PARENT_SCOPE)
  set(allowed "[-A-Za-z0-9!#$%&'()@^_`{}~]")
  if(part MATCHES "^(${allowed}+)(\\.(${allowed}+))?$")
    string(LENGTH "${CMAKE_MATCH_1}" base)
    string(LENGTH "${CMAKE_MATCH_3}" extension)
    # DOS opens its devices by these names, whatever the extension: the game would read nothing.
    string(TOUPPER "${CMAKE_MATCH_1}" device)
    if(base LESS_EQUAL 8 AND extension LESS_EQUAL 3
       AND NOT device MATCHES "^(CON|PRN|AUX|NUL|COM[1-4]|LPT[1-3]|CLOCK\\$)$")
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

function(qlf_check_game_folder folder out)
  if(NOT IS_DIRECTORY "${folder}")
    _qlf_game_refuse("${folder}" "there is no such folder")
  endif()
  get_filename_component(folder "${folder}" ABSOLUTE)
  file(REAL_PATH "${folder}" realFolder)
  if(IS_SYMLINK "${folder}/QLF.BAT" OR NOT EXISTS "${folder}/QLF.BAT"
     OR IS_DIRECTORY "${folder}/QLF.BAT")
    _qlf_game_refuse("${folder}" "it holds no file QLF.BAT (in capitals), which the emulator runs to start the game")
  endif()
  # Pipes, sockets and devices cannot be shipped; find is the one portable way to see them.
  execute_process(COMMAND find . ! -type f ! -type d ! -type l WORKING_DIRECTORY "${folder}"
                  OUTPUT_VARIABLE special OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    _qlf_game_refuse("${folder}" "it cannot be read through")
  endif()
  if(NOT special STREQUAL "")
    string(REPLACE "\n" ", " special "${special}")
    _qlf_game_refuse("${folder}" "${special}: neither a file, a folder nor a link")
  endif()

  qlf_glob_escape("${folder}" pattern)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${folder}" "${pattern}/*")
  list(SORT entries)
  set(seen "")
  foreach(entry IN LISTS entries)
    # A name with a semicolon comes apart in a CMake list: its pieces name nothing.
    if(NOT EXISTS "${folder}/${entry}" AND NOT IS_SYMLINK "${folder}/${entry}")
      _qlf_game_refuse("${folder}" "a name holds a semicolon, which DOS cannot open (near '${entry}')")
    endif()
    string(REPLACE "/" ";" parts "${entry}")
    list(GET parts -1 name)
    _qlf_is_dos_name("${name}" dos)
    if(NOT dos)
      _qlf_game_refuse("${folder}" "${entry}: DOS cannot open this name (at most 8 letters, digits or ! # $ % & ' ( ) - @ ^ _ ` { } ~, then a dot and at most 3 more, and not a device's name such as NUL or PRN)")
    endif()
    string(TOUPPER "${entry}" upper)
    if(upper IN_LIST seen)
      _qlf_game_refuse("${folder}" "${entry}: DOS reads it as the same name as another entry, whose name differs only in case")
    endif()
    list(APPEND seen "${upper}")
    set(path "${folder}/${entry}")
    if(IS_SYMLINK "${path}")
      file(READ_SYMLINK "${path}" target)
      if(IS_ABSOLUTE "${target}")
        _qlf_game_refuse("${folder}" "${entry} is a link to ${target}: a link may lead only within the folder, by a relative path")
      endif()
      if(NOT EXISTS "${path}")
        _qlf_game_refuse("${folder}" "${entry} is a link to ${target}, which does not exist")
      endif()
      # Where it leads, both resolved and as written, step by step: a path that goes out of the
      # folder and back in (../dos/X) would lead elsewhere once the folder is installed under
      # another name.
      file(REAL_PATH "${path}" real)
      string(FIND "${real}/" "${realFolder}/" at)
      list(LENGTH parts depth)
      math(EXPR depth "${depth} - 1")
      string(REPLACE "/" ";" steps "${target}")
      set(leaves FALSE)
      foreach(step IN LISTS steps)
        if(step STREQUAL "..")
          math(EXPR depth "${depth} - 1")
        elseif(NOT step STREQUAL "." AND NOT step STREQUAL "")
          math(EXPR depth "${depth} + 1")
        endif()
        if(depth LESS 0)
          set(leaves TRUE)
        endif()
      endforeach()
      if(NOT at EQUAL 0 OR real STREQUAL realFolder OR leaves)
        _qlf_game_refuse("${folder}" "${entry} is a link to ${target}, which leads out of the folder")
      endif()
    endif()
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT QLF_GAME_DIR)
    message(FATAL_ERROR "Usage: cmake -DQLF_GAME_DIR=<folder> -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  qlf_check_game_folder("${QLF_GAME_DIR}" entries)
  list(LENGTH entries count)
  message(STATUS "Game folder ${QLF_GAME_DIR}: ${count} files and folders, every name one DOS opens")
endif()
