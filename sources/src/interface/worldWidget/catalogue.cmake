# The catalogue list shared by the camera sensor, lens and detector pages.
target_sources(pelorix_editors PRIVATE CatalogueChoice.cpp)

if(PELORIX_BUILD_TESTS)
  target_sources(pelorix_editors_testing PRIVATE CatalogueTestSupport.cpp)
  set_source_files_properties(CatalogueTestSupport.cpp PROPERTIES
    COMPILE_DEFINITIONS "PELORIX_RESOURCES_DIR=\"${PELORIX_RESOURCES_DIR}\"")
  # The tests read the built-in catalogues from the resources folder.
  add_dependencies(pelorix_editors_testing resources_catalogues)
endif()
