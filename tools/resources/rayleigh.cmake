# Rayleigh cross sections and scattering functions of the Monte Carlo engine
# ("elements/Rayleigh/cs" and ".../sf"), generated from python3-xraylib with the
# per-element pair counts the engine compiles in.
set(_rayleigh_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(_rayleigh_outputs ${PELORIX_RESOURCES_DIR}/elements/Rayleigh/cs ${PELORIX_RESOURCES_DIR}/elements/Rayleigh/sf)
add_custom_command(
  OUTPUT ${_rayleigh_outputs}
  COMMAND ${PELORIX_PYTHON} -B ${_rayleigh_dir}/generate_rayleigh.py ${PELORIX_RESOURCES_DIR}
  DEPENDS
    ${_rayleigh_dir}/generate_rayleigh.py
    ${_rayleigh_dir}/resources_common.py
    ${CMAKE_SOURCE_DIR}/tools/mcs/rayleigh_layout.py
  COMMENT "Generating Rayleigh data files into ${PELORIX_RESOURCES_DIR}/elements/Rayleigh"
  VERBATIM)
add_custom_target(resources_rayleigh DEPENDS ${_rayleigh_outputs})
add_dependencies(resources resources_rayleigh)
