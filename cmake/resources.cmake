# vurix.res is packed at build time by the game's own archive writer from the
# loose files of res/ (subfolders hold sources, not resources) and the
# generated resources of VURIX_GEN_DIR, so the run directory holds everything
# the game reads.
file(GLOB res_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${PROJECT_SOURCE_DIR}/res/*)
get_property(gen_files GLOBAL PROPERTY VURIX_GENERATED_RESOURCES)
add_custom_command(
  OUTPUT ${VURIX_RUN_DIR}/vurix.res
  COMMAND vurix-respack ${VURIX_RUN_DIR}/vurix.res ${PROJECT_SOURCE_DIR}/res ${VURIX_GEN_DIR}
  DEPENDS vurix-respack ${res_files} ${gen_files}
  COMMENT "Packing vurix.res"
  VERBATIM)
add_custom_target(vurix_resources ALL DEPENDS ${VURIX_RUN_DIR}/vurix.res)
