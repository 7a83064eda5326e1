# Built-in catalogue entries (detectors, lenses, scintillators, cameras): one
# JSON file per entry, copied into the resources folder beside the programs.
set(_catalogue_root ${CMAKE_CURRENT_SOURCE_DIR}/catalogues)
file(GLOB_RECURSE _catalogue_sources CONFIGURE_DEPENDS ${_catalogue_root}/*.json)
set(_catalogue_outputs)
foreach(_source IN LISTS _catalogue_sources)
  file(RELATIVE_PATH _relative ${_catalogue_root} ${_source})
  set(_output ${PELORIX_RESOURCES_DIR}/${_relative})
  get_filename_component(_output_dir ${_output} DIRECTORY)
  add_custom_command(OUTPUT ${_output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_output_dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_source} ${_output}
    DEPENDS ${_source}
    COMMENT "Copying catalogue entry ${_relative}"
    VERBATIM)
  list(APPEND _catalogue_outputs ${_output})
endforeach()
add_custom_target(resources_catalogues DEPENDS ${_catalogue_outputs})
add_dependencies(resources resources_catalogues)
