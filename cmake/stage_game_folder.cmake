# Stages the game folder afresh: what was staged from it before goes, so that a file taken out
# of the folder is no longer played. Names, sub-folders, links within it and times stay as they
# are; modes become those of an install (0644, 0755).
#   cmake -DQLF_GAME_DIR=<folder> -DQLF_STAGED_GAME_DIR=<staged folder> -P stage_game_folder.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/game_folder.cmake")
qlf_check_game_folder("${QLF_GAME_DIR}" entries)
file(REMOVE_RECURSE "${QLF_STAGED_GAME_DIR}")
file(MAKE_DIRECTORY "${QLF_STAGED_GAME_DIR}")
file(COPY "${QLF_GAME_DIR}/" DESTINATION "${QLF_STAGED_GAME_DIR}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                           WORLD_READ WORLD_EXECUTE)
