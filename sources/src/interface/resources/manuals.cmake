# The manuals: the Markdown sources of manuals/ printed to A4 PDF by
# pelorix_render_manual into the resources folder's "doc", where the Help menu
# and the start page open them (installed with the folder by folder.cmake).
# Every manuals/<Manual>_<locale>.md becomes doc/<Manual>_<locale>.pdf: the
# shell finds a manual's language by that name.

find_path(PELORIX_DEJAVU_FONTS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH)
if(NOT PELORIX_DEJAVU_FONTS)
  message(FATAL_ERROR "The manuals are printed with the DejaVu fonts: install the Debian package fonts-dejavu-core "
    "(scripts/install-deps.sh) or give their folder with -DPELORIX_DEJAVU_FONTS=<folder>")
endif()

add_executable(pelorix_render_manual tools/RenderManual.cpp)
target_link_libraries(pelorix_render_manual PRIVATE Qt5::Gui Qt5::PrintSupport)
set_target_properties(pelorix_render_manual PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

file(GLOB _manual_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/manuals/*.md)
# Pictures a manual shows, referred to relatively, under manuals/ as well.
file(GLOB_RECURSE _manual_pictures CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/manuals/*.png ${CMAKE_CURRENT_SOURCE_DIR}/manuals/*.jpg
  ${CMAKE_CURRENT_SOURCE_DIR}/manuals/*.svg)
set(_manual_pdfs)
foreach(_source IN LISTS _manual_sources)
  get_filename_component(_manual ${_source} NAME_WE)
  set(_pdf ${PELORIX_RESOURCES_DIR}/doc/${_manual}.pdf)
  add_custom_command(OUTPUT ${_pdf}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PELORIX_RESOURCES_DIR}/doc
    COMMAND pelorix_render_manual ${_source} ${_pdf} --fonts ${PELORIX_DEJAVU_FONTS}
    DEPENDS pelorix_render_manual ${_source} ${_manual_pictures}
    COMMENT "Printing the manual ${_manual}.pdf"
    VERBATIM)
  list(APPEND _manual_pdfs ${_pdf})
endforeach()
add_custom_target(resources_doc ALL DEPENDS ${_manual_pdfs})
add_dependencies(resources resources_doc)
