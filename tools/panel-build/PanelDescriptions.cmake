# The panel's plain descriptions, made by panel-build from the page sources (resources/panel) and
# the list tables (resources/device, resources/panel/lists.tsv) into <build>/panel/. Included from
# the top level, next to the staging that encrypts them.
set(RAVAZED_PANEL_DIR "${PROJECT_BINARY_DIR}/panel")
set(RAVAZED_PANEL_UICONFIG "${RAVAZED_PANEL_DIR}/uiconfig.xml")
set(RAVAZED_PANEL_SYSEX "${RAVAZED_PANEL_DIR}/sysex.xml")
file(GLOB _ravazed_panel_inputs CONFIGURE_DEPENDS
     "${PROJECT_SOURCE_DIR}/resources/panel/*.xml" "${PROJECT_SOURCE_DIR}/resources/panel/*.tsv"
     "${PROJECT_SOURCE_DIR}/resources/device/*.tsv")
add_custom_command(
  OUTPUT "${RAVAZED_PANEL_UICONFIG}" "${RAVAZED_PANEL_SYSEX}"
  COMMAND panel-build --sources "${PROJECT_SOURCE_DIR}/resources/panel" --device "${PROJECT_SOURCE_DIR}/resources/device"
          --out "${RAVAZED_PANEL_DIR}"
  DEPENDS panel-build ${_ravazed_panel_inputs}
  COMMENT "Building the panel descriptions"
  VERBATIM)
add_custom_target(panel_descriptions ALL DEPENDS "${RAVAZED_PANEL_UICONFIG}" "${RAVAZED_PANEL_SYSEX}")
