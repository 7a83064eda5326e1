# Refreshes every catalogue <CATALOGUES>/*.ts from the texts of the desktop
# program: sources/src/interface (its worldWidget folder included) and
# common/math/widgets, without tests and test support. Texts that left the
# sources stay in the catalogue, marked vanished, so no translation is lost.
#   cmake -DLUPDATE=<lupdate> -DSOURCE_ROOT=<repository> -DCATALOGUES=<folder> -P update_translations.cmake
foreach(_required LUPDATE SOURCE_ROOT CATALOGUES)
  if(NOT DEFINED ${_required})
    message(FATAL_ERROR "update_translations.cmake: -D${_required}=... is missing")
  endif()
endforeach()

set(_sources)
foreach(_folder sources/src/interface common/math/widgets)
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
execute_process(
  COMMAND ${LUPDATE} -locations relative -source-language en @${_list_file} -ts ${_catalogues}
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${_result})")
endif()
