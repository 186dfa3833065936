# Writes the Debian packaging files that name the product (control, copyright, the source
# package's lintian overrides and, for a product of its own, changelog) from the templates in
# debian/ beside this script and a product file.
# debian/ of the sources holds them as made for Quillfen's product file, so that a plain
# dpkg-buildpackage builds Quillfen; scripts/package writes them anew for another product.
#   cmake -DQLF_PRODUCT_FILE=<file> -DQLF_DEBIAN_DIR=<debian folder>
#         [-DQLF_DEBIAN_GAME_FILES=<pattern of the game's files in the source tree>]
#         [-DQLF_DEBIAN_CHANGELOG=ON] -P debian_files.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/product_file.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/engine_release.cmake")
qlf_read_product("${QLF_PRODUCT_FILE}")
# The engine's release, which copyright names.
qlf_read_engine_release()
if(NOT QLF_DEBIAN_GAME_FILES)
  set(QLF_DEBIAN_GAME_FILES "resources/dos/*")
endif()

if(QLF_PRODUCT_HOMEPAGE STREQUAL "")
  set(QLF_DEBIAN_HOMEPAGE "")
  set(QLF_DEBIAN_HOMEPAGE_OVERRIDE
      "# The product file gives no homepage (Homepage is optional), so the package names none.\nno-homepage-field")
else()
  set(QLF_DEBIAN_HOMEPAGE "Homepage: ${QLF_PRODUCT_HOMEPAGE}\n")
  set(QLF_DEBIAN_HOMEPAGE_OVERRIDE "")
endif()

# The long description: the product's paragraphs as Debian writes them (a blank in front of each
# line, " ." between paragraphs).
qlf_wrap_paragraphs("${QLF_PRODUCT_DESCRIPTION}" " " 79 "" "" "\n .\n" QLF_DEBIAN_DESCRIPTION)

# The game's licence text, where it is not the launcher's (whose paragraph is there already).
set(QLF_DEBIAN_GAME_LICENSE_PARAGRAPH "")
if(NOT QLF_PRODUCT_GAME_LICENSE STREQUAL QLF_LAUNCHER_LICENSE)
  file(READ "${QLF_PRODUCT_GAME_LICENSE_FILE}" text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\t" "        " text "${text}")
  set(QLF_DEBIAN_GAME_LICENSE_PARAGRAPH "\n\nLicense: ${QLF_PRODUCT_GAME_LICENSE}")
  while(NOT text STREQUAL "")
    qlf_take_line(text line)
    string(REGEX REPLACE "[ \r]+$" "" line "${line}")
    if(line STREQUAL "" OR line STREQUAL ".")
      set(line ".")
    endif()
    string(APPEND QLF_DEBIAN_GAME_LICENSE_PARAGRAPH "\n ${line}")
  endwhile()
endif()

# The release date as a changelog's trailer has it, at noon UTC.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" date "${QLF_PRODUCT_RELEASE_DATE}")
math(EXPR year "${CMAKE_MATCH_1}")
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
set(y ${year})
set(m ${month})
if(m LESS 3)
  math(EXPR y "${y} - 1")
  math(EXPR m "${m} + 12")
endif()
# Zeller's congruence: 0 is Saturday.
math(EXPR weekday "(${day} + (13 * (${m} + 1)) / 5 + ${y} + ${y} / 4 - ${y} / 100 + ${y} / 400) % 7")
set(weekdayNames "Sat;Sun;Mon;Tue;Wed;Thu;Fri")
list(GET weekdayNames ${weekday} weekdayName)
math(EXPR monthIndex "${month} - 1")
set(monthNames "Jan;Feb;Mar;Apr;May;Jun;Jul;Aug;Sep;Oct;Nov;Dec")
list(GET monthNames ${monthIndex} monthName)
if(day LESS 10)
  set(dayText "0${day}")
else()
  set(dayText "${day}")
endif()
set(QLF_DEBIAN_DATE "${weekdayName}, ${dayText} ${monthName} ${year} 12:00:00 +0000")

set(templates "${CMAKE_CURRENT_LIST_DIR}/debian")
configure_file("${templates}/control.in" "${QLF_DEBIAN_DIR}/control" @ONLY)
configure_file("${templates}/copyright.in" "${QLF_DEBIAN_DIR}/copyright" @ONLY)
configure_file("${templates}/source-lintian-overrides.in" "${QLF_DEBIAN_DIR}/source/lintian-overrides"
               @ONLY)
if(QLF_DEBIAN_CHANGELOG)
  configure_file("${templates}/changelog.in" "${QLF_DEBIAN_DIR}/changelog" @ONLY)
endif()
