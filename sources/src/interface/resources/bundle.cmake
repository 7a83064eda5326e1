# The Qt resource bundle ":/...": SVG icons and the style sheet from this
# folder, PNG pictures and GIF animations rendered at build time from the
# drawings, all listed in resource-names.txt.
#
# Link `pelorix_resources` to any target that shows them, a room library or a
# program alike: the bundle is linked whole into the final program, so its
# resources register themselves at start-up and no Q_INIT_RESOURCE is needed.

add_executable(pelorix_render_svg tools/RenderSvg.cpp)
target_link_libraries(pelorix_render_svg PRIVATE Qt5::Gui Qt5::Svg)
set_target_properties(pelorix_render_svg PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(_bundle_dir ${CMAKE_CURRENT_BINARY_DIR}/bundle)
set(_frames_dir ${CMAKE_CURRENT_BINARY_DIR}/frames)
set(_make_gif ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_gif.py)
# The window colour of dark.qss: the GIFs' edges are blended into it.
set(_gif_matte "#2B2D31")

# pelorix_render_picture(<name> <file> <size> <drawing> <options...>): the
# command that renders one listed picture into the bundle folder.
function(pelorix_render_picture name file size drawing)
  set(output ${_bundle_dir}/${file})
  get_filename_component(output_dir ${output} DIRECTORY)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${drawing})
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "resource-names.txt: the drawing ${drawing} of ${name} does not exist")
  endif()
  cmake_parse_arguments(PIC "grey" "frames;turn;delay" "" ${ARGN})
  if(PIC_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "resource-names.txt: unknown options \"${PIC_UNPARSED_ARGUMENTS}\" for ${name}")
  endif()
  if(file MATCHES "\\.gif$")
    if(NOT PIC_frames OR NOT DEFINED PIC_turn OR NOT PIC_delay)
      message(FATAL_ERROR "resource-names.txt: the animation ${name} needs frames=, turn= and delay=")
    endif()
    string(MAKE_C_IDENTIFIER ${file} stem)
    set(prefix ${_frames_dir}/${stem}_)
    math(EXPR last "${PIC_frames} - 1")
    set(frames)
    foreach(k RANGE ${last})
      string(LENGTH "${k}" digits)
      if(digits EQUAL 1)
        set(k 0${k})
      endif()
      list(APPEND frames ${prefix}${k}.png)
    endforeach()
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir} ${_frames_dir}
      COMMAND pelorix_render_svg ${source} ${size} ${prefix} --frames ${PIC_frames} --turn ${PIC_turn}
      COMMAND ${PELORIX_PYTHON} -B ${_make_gif} ${output} ${PIC_delay} ${_gif_matte} ${frames}
      DEPENDS pelorix_render_svg ${source} ${_make_gif}
      COMMENT "Animating ${name}"
      VERBATIM)
  else()
    set(grey)
    if(PIC_grey)
      set(grey --grey)
    endif()
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
      COMMAND pelorix_render_svg ${source} ${size} ${output} ${grey}
      DEPENDS pelorix_render_svg ${source}
      COMMENT "Rendering ${name}"
      VERBATIM)
  endif()
endfunction()

# Reads the list: one <file> entry per resource for the .qrc, and the rendering
# command of each picture.
set(_names_file ${CMAKE_CURRENT_SOURCE_DIR}/resource-names.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_names_file})
file(STRINGS ${_names_file} _lines)
set(_qrc_entries)
set(_bundled)
foreach(_line IN LISTS _lines)
  string(STRIP "${_line}" _line)
  if(_line STREQUAL "" OR _line MATCHES "^#")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" _fields "${_line}")
  list(POP_FRONT _fields _name)
  if(NOT _name MATCHES "^:/(.+)$")
    message(FATAL_ERROR "resource-names.txt: \"${_name}\" is not a resource name (\":/...\")")
  endif()
  set(_file ${CMAKE_MATCH_1})
  if(_fields)
    list(POP_FRONT _fields _size _drawing)
    string(REPLACE "=" ";" _options "${_fields}")
    pelorix_render_picture(${_name} ${_file} ${_size} ${_drawing} ${_options})
    set(_path ${_bundle_dir}/${_file})
  else()
    set(_path ${CMAKE_CURRENT_SOURCE_DIR}/${_file})
    if(NOT EXISTS ${_path})
      message(FATAL_ERROR "resource-names.txt: ${_name} has no file ${_file} in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
  endif()
  list(APPEND _bundled ${_path})
  string(APPEND _qrc_entries "    <file alias=\"${_file}\">${_path}</file>\n")
endforeach()

set(_qrc ${CMAKE_CURRENT_BINARY_DIR}/pelorix.qrc)
file(CONFIGURE OUTPUT ${_qrc} CONTENT "<!DOCTYPE RCC>
<RCC version=\"1.0\">
  <qresource prefix=\"/\">
${_qrc_entries}  </qresource>
</RCC>
")

set(_qrc_source ${CMAKE_CURRENT_BINARY_DIR}/qrc_pelorix.cpp)
add_custom_command(OUTPUT ${_qrc_source}
  COMMAND Qt5::rcc --name pelorix --output ${_qrc_source} ${_qrc}
  DEPENDS ${_qrc} ${_bundled}
  COMMENT "Bundling the program's icons, pictures and style sheet"
  VERBATIM)

add_library(pelorix_resources_bundle STATIC ${_qrc_source})
target_link_libraries(pelorix_resources_bundle PRIVATE Qt5::Core)

if(CMAKE_VERSION VERSION_LESS 3.24)
  message(FATAL_ERROR "Linking the resource bundle whole ($<LINK_LIBRARY:WHOLE_ARCHIVE,...>) needs CMake 3.24 or later")
endif()
add_library(pelorix_resources INTERFACE)
target_link_libraries(pelorix_resources INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,pelorix_resources_bundle>")
