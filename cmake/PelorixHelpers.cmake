# pelorix_add_tests(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#                   [MAIN <target>] [PLATFORM <qpa platform>] [CUDA_SOURCES <files...>]
#                   [DEFINITIONS <definitions...>] [DEPENDS <targets...>])
# One GoogleTest executable; every TEST becomes a ctest case. MAIN is the
# library holding main() (the console one by default); PLATFORM is the Qt
# platform the cases run on (offscreen by default). CUDA_SOURCES join when the
# CUDA toolkit was found; DEPENDS names what must be built before the cases
# run (generated resources, programs the cases start). Without
# PELORIX_BUILD_TESTS nothing is defined, so fragments need no guard.
function(pelorix_add_tests name)
  if(NOT PELORIX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "MAIN;PLATFORM" "SOURCES;LIBS;LABELS;CUDA_SOURCES;DEFINITIONS;DEPENDS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN kvr_testmain)
  endif()
  if(NOT ARG_PLATFORM)
    set(ARG_PLATFORM offscreen)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${ARG_MAIN} kvr_testsupport GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    PELORIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}"
    ${ARG_DEFINITIONS})
  if(ARG_CUDA_SOURCES)
    pelorix_cuda_sources(${name} ${ARG_CUDA_SOURCES})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${ARG_PLATFORM}")
  # Labels go in a script of their own, read after the discovered tests: a list
  # passed through gtest_discover_tests' PROPERTIES is split into words.
  set(labels unit ${ARG_LABELS})
  set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_script}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
endfunction()

# pelorix_add_gui_tests(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [DISPLAY]
#                       [MAIN <target>] [DEPENDS <targets...>])
# Tests of the desktop program: a QApplication in temporary user folders, with
# the helpers of sources/src/interface/testing. Without DISPLAY they run on the
# offscreen platform. With DISPLAY they run on the X server of scripts/test.sh
# (label "display"); where DISPLAY is unset they skip themselves with a message.
# MAIN replaces pelorix_gui_testmain by a main of its own that calls
# kvr::test::runGuiTests (interface/testing/GuiTestMain.h) after a step that
# must come before the QApplication, such as pelorix_scene3d_testmain.
function(pelorix_add_gui_tests name)
  cmake_parse_arguments(ARG "DISPLAY" "MAIN" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN pelorix_gui_testmain)
  endif()
  set(platform offscreen)
  set(labels gui ${ARG_LABELS})
  if(ARG_DISPLAY)
    set(platform xcb)
    list(APPEND labels display)
  endif()
  pelorix_add_tests(${name}
    SOURCES ${ARG_SOURCES}
    LIBS ${ARG_LIBS} pelorix_testing
    LABELS ${labels}
    MAIN ${ARG_MAIN}
    PLATFORM ${platform}
    DEPENDS ${ARG_DEPENDS})
endfunction()

# pelorix_compile_catalogue(<catalogue.ts> <output.qm>): the build command that
# compiles a translation catalogue with lrelease (the output's folder is made).
function(pelorix_compile_catalogue catalogue qm)
  find_package(Qt5LinguistTools REQUIRED)
  get_filename_component(qm_dir ${qm} DIRECTORY)
  get_filename_component(qm_name ${qm} NAME)
  add_custom_command(OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qm_dir}
    COMMAND Qt5::lrelease -silent ${catalogue} -qm ${qm}
    DEPENDS ${catalogue}
    COMMENT "Compiling the translation ${qm_name}"
    VERBATIM)
endfunction()

# pelorix_cuda_sources(<target> <files...>): adds .cu files to a target when the
# CUDA toolkit was found; device code may call across files (separable compilation).
function(pelorix_cuda_sources target)
  if(PELORIX_HAVE_CUDA)
    target_sources(${target} PRIVATE ${ARGN})
    set_target_properties(${target} PROPERTIES
      CUDA_SEPARABLE_COMPILATION ON)
    target_link_libraries(${target} PUBLIC CUDA::cudart)
  endif()
endfunction()

# pelorix_targets_below(<dir> <type> <variable>): the targets of a type
# (EXECUTABLE, STATIC_LIBRARY, ...) defined in <dir> and its sub-folders.
function(pelorix_targets_below dir type variable)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(target_type ${t} TYPE)
    if(target_type STREQUAL type)
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    pelorix_targets_below(${sub} ${type} below)
    list(APPEND found ${below})
  endforeach()
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# Static libraries never device-link: a library without .cu files that links a
# CUDA library would otherwise get a device-link object of its own, which hides
# the kernels from the executable's device link. Executables link them all.
function(pelorix_static_libraries_defer_device_link dir)
  pelorix_targets_below(${dir} STATIC_LIBRARY libraries)
  foreach(t ${libraries})
    set_target_properties(${t} PROPERTIES CUDA_RESOLVE_DEVICE_SYMBOLS OFF)
  endforeach()
endfunction()

# pelorix_sanitizer_program_end(<dir>): in a sanitizer build, every program
# defined in <dir> and below gets common/sanitizer/SanitizedProgram.cpp
# (libraries loaded at run time stay loaded; the program's own end is recorded
# for the tests that ask), with its dlclose exported to the libraries that call it.
function(pelorix_sanitizer_program_end dir)
  pelorix_targets_below(${dir} EXECUTABLE programs)
  foreach(t ${programs})
    target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/common/sanitizer/SanitizedProgram.cpp)
    target_link_options(${t} PRIVATE "LINKER:--export-dynamic-symbol=dlclose")
  endforeach()
endfunction()

# pelorix_tests_run_alone(<name>): every case of the test program <name> runs
# alone (RUN_SERIAL): cases that type where the X server's keyboard focus is,
# which a window of a test running beside would take. Through a script read
# after the discovered tests, as the labels are.
function(pelorix_tests_run_alone name)
  if(NOT PELORIX_BUILD_TESTS)
    return()
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_alone.cmake)
  file(WRITE ${script}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES RUN_SERIAL TRUE)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
