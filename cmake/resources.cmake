# vurix.res is packed at build time from the loose files of res/ by the game's
# own archive writer, so the run directory holds everything the game reads.
file(GLOB res_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${PROJECT_SOURCE_DIR}/res/*)
add_custom_command(
  OUTPUT ${VURIX_RUN_DIR}/vurix.res
  COMMAND vurix-respack ${VURIX_RUN_DIR}/vurix.res ${PROJECT_SOURCE_DIR}/res
  DEPENDS vurix-respack ${res_files}
  COMMENT "Packing vurix.res"
  VERBATIM)
add_custom_target(vurix_resources ALL DEPENDS ${VURIX_RUN_DIR}/vurix.res)
