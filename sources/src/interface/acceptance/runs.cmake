# The scenarios of the runs: the full acquisition, the scatter simulation and
# the reconstruction, on a project reduced to the sizes of a quick run.
if(NOT PELORIX_BUILD_TESTS)
  return()
endif()
target_sources(pelorix_acceptance_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RunsSupport_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AcceptanceRuns_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AcceptanceScatter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AcceptanceReconstruction_test.cpp)
