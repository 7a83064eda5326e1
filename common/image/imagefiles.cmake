# Memory images and the TIFF, EDF and raw image files. No VTK here: the FFT
# library beside it must keep KISS FFT's float scalar.
set(_kvr_image_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(kvr_image STATIC
  ${_kvr_image_dir}/MemoryImage.cpp
  ${_kvr_image_dir}/MemoryImageUtils.cpp
  ${_kvr_image_dir}/TiffRead.cpp
  ${_kvr_image_dir}/TiffWrite.cpp)
target_include_directories(kvr_image PUBLIC ${_kvr_image_dir})
target_link_libraries(kvr_image PUBLIC kvr_core TIFF::TIFF Boost::filesystem Boost::locale)

pelorix_add_tests(kvr_image_tests
  SOURCES
    ${_kvr_image_dir}/MemoryImage_test.cpp
    ${_kvr_image_dir}/TiffFiles_test.cpp
    ${_kvr_image_dir}/TiffOddFiles_test.cpp
    ${_kvr_image_dir}/TiffInterop_test.cpp
  LIBS kvr_image)
if(TARGET kvr_image_tests)
  target_compile_definitions(kvr_image_tests PRIVATE PELORIX_PYTHON="${PELORIX_PYTHON}")
endif()
