# Entries of the resources folder that the shell reads beside the data: the
# version history ("history.txt", Markdown in UTF-8) and the manuals folder
# ("doc", printed by manuals.cmake); "i18n" comes from translations.cmake.
# All of it is installed with the rest of the folder.
set(_history ${PELORIX_RESOURCES_DIR}/history.txt)
add_custom_command(OUTPUT ${_history}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/history.txt ${_history}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/history.txt
  COMMENT "Copying the version history"
  VERBATIM)
add_custom_target(resources_history ALL DEPENDS ${_history})
if(NOT TARGET resources)
  add_custom_target(resources ALL)
endif()
add_dependencies(resources resources_history)

install(FILES ${_history} DESTINATION resources)
install(DIRECTORY ${PELORIX_RESOURCES_DIR}/doc DESTINATION resources)
