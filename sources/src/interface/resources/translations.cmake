# Translations: each catalogue translations/<locale>.ts is compiled by lrelease
# into the resources folder as i18n/<locale>.qm, where the main window finds
# it (the file name gives the locale). English is the language of the sources;
# it has no catalogue. `cmake --build <build> --target lupdate` refreshes the
# catalogues from the sources of the desktop program.
find_package(Qt5LinguistTools REQUIRED)

set(_translations_dir ${CMAKE_CURRENT_SOURCE_DIR}/translations)
file(GLOB _catalogues CONFIGURE_DEPENDS ${_translations_dir}/*.ts)
set(_compiled)
foreach(_catalogue IN LISTS _catalogues)
  get_filename_component(_locale ${_catalogue} NAME_WE)
  if(_locale MATCHES "^en([_-]|$)")
    # The Languages menu lists "english" for the built-in texts already.
    message(FATAL_ERROR "${_catalogue}: English is the language of the sources; "
      "an ${_locale}.qm would add a second English entry to the Languages menu")
  endif()
  set(_qm ${PELORIX_RESOURCES_DIR}/i18n/${_locale}.qm)
  pelorix_compile_catalogue(${_catalogue} ${_qm})
  list(APPEND _compiled ${_qm})
endforeach()
add_custom_target(resources_i18n ALL DEPENDS ${_compiled})
if(NOT TARGET resources)
  add_custom_target(resources ALL)
endif()
add_dependencies(resources resources_i18n)
install(DIRECTORY ${PELORIX_RESOURCES_DIR}/i18n DESTINATION resources)

add_custom_target(lupdate
  COMMAND ${CMAKE_COMMAND}
    -DLUPDATE=$<TARGET_FILE:Qt5::lupdate>
    -DSOURCE_ROOT=${CMAKE_SOURCE_DIR}
    -DCATALOGUES=${_translations_dir}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/update_translations.cmake
  COMMENT "Refreshing the translation catalogues from the sources"
  VERBATIM)

if(PELORIX_BUILD_TESTS)
  # Every catalogue is complete against the current sources: refreshed in a
  # temporary copy, it holds no unfinished, obsolete or vanished entry and the
  # same texts, and its translations keep placeholders, blanks and tags. A text
  # added to the program without its translation fails here.
  set(_check ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_catalogues.py)
  add_test(NAME translation_catalogues
    COMMAND ${PELORIX_PYTHON} -B ${_check}
      --cmake ${CMAKE_COMMAND}
      --lupdate $<TARGET_FILE:Qt5::lupdate>
      --source-root ${CMAKE_SOURCE_DIR}
      --catalogues ${_translations_dir}
      --update-script ${CMAKE_CURRENT_SOURCE_DIR}/tools/update_translations.cmake)
  add_test(NAME translation_catalogues_selftest
    COMMAND ${PELORIX_PYTHON} -B ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_catalogues_test.py)
  set_tests_properties(translation_catalogues_selftest PROPERTIES
    ENVIRONMENT "PELORIX_LUPDATE=$<TARGET_FILE:Qt5::lupdate>;PELORIX_CMAKE=${CMAKE_COMMAND}")
  set_tests_properties(translation_catalogues translation_catalogues_selftest PROPERTIES LABELS "unit;checks")
endif()
