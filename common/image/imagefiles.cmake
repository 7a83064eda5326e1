# Memory images and the TIFF, EDF and raw image files. No VTK here: the FFT
# library beside it must keep KISS FFT's float scalar.
set(_kvr_image_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(kvr_image STATIC
  ${_kvr_image_dir}/AtomicFile.cpp
  ${_kvr_image_dir}/MemoryImage.cpp
  ${_kvr_image_dir}/MemoryImageUtils.cpp
  ${_kvr_image_dir}/TiffOpen.cpp
  ${_kvr_image_dir}/TiffRead.cpp
  ${_kvr_image_dir}/TiffWrite.cpp
  ${_kvr_image_dir}/EdfFiles.cpp
  ${_kvr_image_dir}/EdfImage.cpp
  ${_kvr_image_dir}/RawFiles.cpp
  ${_kvr_image_dir}/ImageFileList.cpp)
target_include_directories(kvr_image PUBLIC ${_kvr_image_dir})
target_link_libraries(kvr_image PUBLIC kvr_core TIFF::TIFF Boost::filesystem Boost::locale Boost::regex)

pelorix_add_tests(kvr_image_tests
  SOURCES
    ${_kvr_image_dir}/AtomicFile_test.cpp
    ${_kvr_image_dir}/MemoryImage_test.cpp
    ${_kvr_image_dir}/TiffFiles_test.cpp
    ${_kvr_image_dir}/TiffOddFiles_test.cpp
    ${_kvr_image_dir}/TiffInterop_test.cpp
    ${_kvr_image_dir}/EdfFiles_test.cpp
    ${_kvr_image_dir}/EdfImage_test.cpp
    ${_kvr_image_dir}/EdfInterop_test.cpp
    ${_kvr_image_dir}/RawFiles_test.cpp
    ${_kvr_image_dir}/ImageFileList_test.cpp
  LIBS kvr_image)
if(TARGET kvr_image_tests)
  target_compile_definitions(kvr_image_tests PRIVATE PELORIX_PYTHON="${PELORIX_PYTHON}")
endif()
