# Entries of the resources folder that the shell reads beside the data: the
# version history ("history.txt", Markdown in UTF-8) and the manuals folder
# ("doc", filled by the manuals' own build steps); "i18n" comes from
# translations.cmake. All of it is installed with the rest of the folder.
set(_history ${PELORIX_RESOURCES_DIR}/history.txt)
add_custom_command(OUTPUT ${_history}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/history.txt ${_history}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/history.txt
  COMMENT "Copying the version history"
  VERBATIM)
add_custom_target(resources_history ALL DEPENDS ${_history})
add_custom_target(resources_doc ALL COMMAND ${CMAKE_COMMAND} -E make_directory ${PELORIX_RESOURCES_DIR}/doc)
if(NOT TARGET resources)
  add_custom_target(resources ALL)
endif()
add_dependencies(resources resources_history resources_doc)

install(FILES ${_history} DESTINATION resources)
install(DIRECTORY ${PELORIX_RESOURCES_DIR}/doc DESTINATION resources)
