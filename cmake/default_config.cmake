# The default autosave.cfg is written by the program's own console: every
# cvar at its default and the default key bindings, in exactly the layout the
# game writes at exit, so a first start and a later one read the same kind of
# file.
set(autosave_work ${CMAKE_BINARY_DIR}/autosave-gen)
file(MAKE_DIRECTORY ${autosave_work}/cfg)
add_custom_command(
  OUTPUT ${VURIX_GEN_DIR}/autosave.cfg
  COMMAND ${CMAKE_COMMAND} -E rm -f ${autosave_work}/cfg/autosave.cfg
  COMMAND sh -c "printf 'defaultbinds y\\nautosave\\n' | \"$0\" console >/dev/null" $<TARGET_FILE:vurix-tool>
  COMMAND ${CMAKE_COMMAND} -E copy ${autosave_work}/cfg/autosave.cfg ${VURIX_GEN_DIR}/autosave.cfg
  WORKING_DIRECTORY ${autosave_work}
  DEPENDS vurix-tool
  COMMENT "Writing the default autosave.cfg"
  VERBATIM)
vurix_generated_resources(${VURIX_GEN_DIR}/autosave.cfg)
