# The internal levels: res/levels/QWQUU0nn.txt are compiled by vurix-levelc
# into VURIX_GEN_DIR/QWQUU0nn.lev (packed into vurix.res), and the table of
# their identities is generated from the compiled files into the library
# vurix_internal_levels, which the programs link and install at start.
set(internal_level_files)
foreach(n RANGE 1 55)
  string(LENGTH "${n}" digits)
  if(digits EQUAL 1)
    set(n "0${n}")
  endif()
  set(source ${PROJECT_SOURCE_DIR}/res/levels/QWQUU0${n}.txt)
  set(output ${VURIX_GEN_DIR}/QWQUU0${n}.lev)
  add_custom_command(
    OUTPUT ${output}
    COMMAND vurix-levelc --strict ${source} ${output}
    DEPENDS vurix-levelc ${source}
    COMMENT "Compiling level QWQUU0${n}"
    VERBATIM)
  list(APPEND internal_level_files ${output})
endforeach()
vurix_generated_resources(${internal_level_files})

set(internal_level_table ${CMAKE_BINARY_DIR}/gen/internal_level_table.cpp)
add_custom_command(
  OUTPUT ${internal_level_table}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gen
  COMMAND vurix-levelc --table ${internal_level_table} ${internal_level_files}
  DEPENDS vurix-levelc ${internal_level_files}
  COMMENT "Generating the internal level identity table"
  VERBATIM)
add_library(vurix_internal_levels STATIC ${internal_level_table})
target_link_libraries(vurix_internal_levels PUBLIC vurix_sim)
if(TARGET vurix)
  target_link_libraries(vurix PRIVATE vurix_internal_levels)
endif()
target_link_libraries(vurix-tool PRIVATE vurix_internal_levels)

# Every internal level ships with a replay that finishes it: its proof inputs
# (tests/levels/QWQUU0nn.inputs, found by vurix-levelbot) recorded as a live
# run into the run directory's rec/ folder, where players can watch them
# (`vurix rec/QWQUU001.rec`) and the tests play them back headless.
set(proof_replays)
file(MAKE_DIRECTORY ${VURIX_RUN_DIR}/rec)
foreach(level ${internal_level_files})
  get_filename_component(name ${level} NAME_WE)
  set(inputs ${PROJECT_SOURCE_DIR}/tests/levels/${name}.inputs)
  set(replay ${VURIX_RUN_DIR}/rec/${name}.rec)
  add_custom_command(
    OUTPUT ${replay}
    COMMAND vurix-tool record ${level} ${inputs} ${replay}
    DEPENDS vurix-tool ${level} ${inputs}
    COMMENT "Recording the proof replay of ${name}"
    VERBATIM)
  list(APPEND proof_replays ${replay})
endforeach()
add_custom_target(vurix_proof_replays ALL DEPENDS ${proof_replays})
