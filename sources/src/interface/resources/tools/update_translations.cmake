# Refreshes every catalogue <CATALOGUES>/*.ts from the texts of the desktop
# program: sources/src/interface (its worldWidget folder included),
# common/math/widgets and sources/src/world (the set-up's error messages, the
# render-mode names, the mesh reader's error), without tests and test support.
# Texts that left the sources stay in the catalogue, marked vanished, so no
# translation is lost.
#   cmake -DLUPDATE=<lupdate> -DSOURCE_ROOT=<repository> -DCATALOGUES=<folder> -P update_translations.cmake
foreach(_required LUPDATE SOURCE_ROOT CATALOGUES)
  if(NOT DEFINED ${_required})
    message(FATAL_ERROR "update_translations.cmake: -D${_required}=... is missing")
  endif()
endforeach()

set(_sources)
foreach(_folder sources/src/interface common/math/widgets sources/src/world)
  foreach(_pattern *.cpp *.h *.ui)
    file(GLOB_RECURSE _found ${SOURCE_ROOT}/${_folder}/${_pattern})
    list(APPEND _sources ${_found})
  endforeach()
endforeach()
list(FILTER _sources EXCLUDE REGEX "_test\\.cpp$|/interface/testing/|/interface/resources/tools/")
list(SORT _sources)

file(GLOB _catalogues ${CATALOGUES}/*.ts)
if(NOT _catalogues)
  message(FATAL_ERROR "update_translations.cmake: no catalogue (*.ts) in ${CATALOGUES}")
endif()
string(REPLACE ";" "\n" _list "${_sources}")
set(_list_file ${CMAKE_CURRENT_BINARY_DIR}/lupdate_sources.lst)
file(WRITE ${_list_file} "${_list}\n")
# The include paths let lupdate read the headers that the sources include by
# folder: without them it cannot see a class declaration, warns "Qualifying
# with unknown namespace/class" and may put a text in the wrong context.
execute_process(
  COMMAND ${LUPDATE} -locations relative -source-language en
    -I ${SOURCE_ROOT}/sources/src -I ${SOURCE_ROOT} @${_list_file} -ts ${_catalogues}
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${_result})")
endif()
