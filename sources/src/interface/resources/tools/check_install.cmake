# Installs the build into a fresh folder and checks that the installed
# resources folder holds every file of the build's one and the entries the
# programs read, and that both programs are in "bin" beside it (they look for
# "<their folder>/../resources").
#   cmake -DBUILD_DIR=<build> -DRESOURCES_DIR=<build>/resources -DPREFIX=<fresh folder> -P check_install.cmake
foreach(_required BUILD_DIR RESOURCES_DIR PREFIX)
  if(NOT DEFINED ${_required})
    message(FATAL_ERROR "check_install.cmake: -D${_required}=... is missing")
  endif()
endforeach()

# Listed before installing: whatever the build holds now must be installed.
file(GLOB_RECURSE _built LIST_DIRECTORIES false RELATIVE ${RESOURCES_DIR} ${RESOURCES_DIR}/*)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE _result OUTPUT_QUIET)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${_result})")
endif()

set(_installed ${PREFIX}/resources)
set(_missing)
foreach(_entry
    elements meshes cameras detectors lenses scintillators
    reflexionTube transmissionTube spectrums examples
    elements/Rayleigh/cs elements/Rayleigh/sf
    history.txt i18n/fr.qm
    doc/Documentation_en.pdf doc/Documentation_fr.pdf doc/QuickStart_en.pdf doc/QuickStart_fr.pdf)
  if(NOT EXISTS ${_installed}/${_entry})
    list(APPEND _missing ${_entry})
  endif()
endforeach()
foreach(_program Pelorix Pelorix_cmd)
  if(NOT EXISTS ${PREFIX}/bin/${_program} OR IS_DIRECTORY ${PREFIX}/bin/${_program})
    list(APPEND _missing ../bin/${_program})
  endif()
endforeach()
foreach(_file IN LISTS _built)
  if(NOT EXISTS ${_installed}/${_file})
    list(APPEND _missing ${_file})
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
if(_missing)
  list(JOIN _missing "\n  " _text)
  message(FATAL_ERROR "The installed resources folder lacks:\n  ${_text}")
endif()
list(LENGTH _built _count)
message(STATUS "The installed resources folder holds the build's ${_count} files; both programs are beside it")
