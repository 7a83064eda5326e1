# Element tables, cross sections, composite materials and built-in meshes of the
# resources folder, generated at build time from python3-xraydb / python3-xraylib
# (no bulk data in the repository). -B keeps bytecode out of the source tree.

set(PELORIX_ELEMENTS_STAMP ${CMAKE_CURRENT_BINARY_DIR}/resources_elements.stamp)
set(_pelorix_elements_scripts
  ${CMAKE_CURRENT_SOURCE_DIR}/resources_common.py
  ${CMAKE_CURRENT_SOURCE_DIR}/high_energy_physics.py
  ${CMAKE_CURRENT_SOURCE_DIR}/generate_elements.py
  ${CMAKE_CURRENT_SOURCE_DIR}/generate_meshes.py
  ${CMAKE_CURRENT_SOURCE_DIR}/generate_materials.py)

add_custom_command(
  OUTPUT ${PELORIX_ELEMENTS_STAMP}
  COMMAND ${PELORIX_PYTHON} -B ${CMAKE_CURRENT_SOURCE_DIR}/generate_elements.py ${PELORIX_RESOURCES_DIR}
  COMMAND ${PELORIX_PYTHON} -B ${CMAKE_CURRENT_SOURCE_DIR}/generate_meshes.py ${PELORIX_RESOURCES_DIR}
  COMMAND ${PELORIX_PYTHON} -B ${CMAKE_CURRENT_SOURCE_DIR}/generate_materials.py ${PELORIX_RESOURCES_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${PELORIX_ELEMENTS_STAMP}
  DEPENDS ${_pelorix_elements_scripts}
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  COMMENT "Generating element data, composite materials and built-in meshes into ${PELORIX_RESOURCES_DIR}"
  VERBATIM)
add_custom_target(resources_elements ALL DEPENDS ${PELORIX_ELEMENTS_STAMP})

add_dependencies(resources resources_elements)
