# vurix-fontgen, and the fonts it makes from res/fonts/fonts.txt at build
# time: NAME.fnt and its page NAME_0.tga for every line, written into
# VURIX_GEN_DIR and packed into vurix.res with the navigator's markers.
find_package(Freetype REQUIRED)
file(GLOB fontgen_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
# The font reader is the game's own, so the preview shows what the game reads.
add_executable(vurix-fontgen ${fontgen_sources}
  ${PROJECT_SOURCE_DIR}/src/render/font_file.cpp ${PROJECT_SOURCE_DIR}/src/render/font_text.cpp)
target_include_directories(vurix-fontgen PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vurix-fontgen PRIVATE vurix_base Freetype::Freetype)

set(font_list ${PROJECT_SOURCE_DIR}/res/fonts/fonts.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${font_list})
file(STRINGS ${font_list} font_lines)
set(font_outputs)
set(font_faces)
foreach(line IN LISTS font_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([a-z0-9_]+)[ \t]+[0-9]+[ \t]+([^ \t]+)$")
    message(FATAL_ERROR "${font_list}: cannot read the line \"${line}\"")
  endif()
  set(font_name ${CMAKE_MATCH_1})
  set(font_face ${CMAKE_MATCH_2})
  if(NOT EXISTS ${font_face})
    message(FATAL_ERROR "Font face ${font_face} (for ${font_name}) is missing: scripts/setup.sh installs it")
  endif()
  list(APPEND font_outputs ${VURIX_GEN_DIR}/${font_name}.fnt ${VURIX_GEN_DIR}/${font_name}_0.tga)
  list(APPEND font_faces ${font_face})
endforeach()
list(REMOVE_DUPLICATES font_faces)

add_custom_command(
  OUTPUT ${font_outputs}
  COMMAND vurix-fontgen ${font_list} ${VURIX_GEN_DIR}
  DEPENDS vurix-fontgen ${font_list} ${font_faces}
  COMMENT "Rasterising fonts"
  VERBATIM)

# The navigator's object markers, of odd and of even width.
set(marker_outputs ${VURIX_GEN_DIR}/navobj_o.tga ${VURIX_GEN_DIR}/navobj_e.tga)
add_custom_command(
  OUTPUT ${marker_outputs}
  COMMAND vurix-fontgen --marker 3 ${VURIX_GEN_DIR}/navobj_o.tga
  COMMAND vurix-fontgen --marker 4 ${VURIX_GEN_DIR}/navobj_e.tga
  DEPENDS vurix-fontgen
  COMMENT "Drawing navigator markers"
  VERBATIM)
add_custom_target(vurix_fonts ALL DEPENDS ${font_outputs} ${marker_outputs})
vurix_generated_resources(${font_outputs} ${marker_outputs})
