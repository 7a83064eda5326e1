# X-ray tube tables and example tabulated spectra of the resources folder.
# SpekPy's part comes from the tube cache in the source tree; the generator
# recomputes (and rewrites) it only when its key changes.
set(_tubes_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(_tubes_stamp ${CMAKE_CURRENT_BINARY_DIR}/tubes.stamp)
add_custom_command(
  OUTPUT ${_tubes_stamp}
  COMMAND ${PELORIX_PYTHON} ${_tubes_dir}/generate_tubes.py ${PELORIX_RESOURCES_DIR} ${_tubes_stamp}
  DEPENDS
    ${_tubes_dir}/generate_tubes.py
    ${_tubes_dir}/tube_cache.py
    ${_tubes_dir}/tube_cache/spekpy.npz
    ${_tubes_dir}/tube_cache/SPEKPY_VERSION
    ${_tubes_dir}/tube_spekpy.py
    ${_tubes_dir}/tube_physics.py
    ${_tubes_dir}/tube_emission.py
    ${_tubes_dir}/tube_tables.py
    ${_tubes_dir}/example_spectra.py
  COMMENT "Generating X-ray tube tables and example spectra"
  VERBATIM)
add_custom_target(resources_tubes DEPENDS ${_tubes_stamp})
add_dependencies(resources resources_tubes)

# The tables against SpekPy's own figures; skipped (77) without SpekPy.
if(PELORIX_BUILD_TESTS)
  add_test(NAME tube_tables_against_spekpy
    COMMAND ${PELORIX_PYTHON} ${_tubes_dir}/tube_tables_test.py ${PELORIX_RESOURCES_DIR})
  set_tests_properties(tube_tables_against_spekpy PROPERTIES SKIP_RETURN_CODE 77 LABELS unit)
endif()
