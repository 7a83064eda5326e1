# Memory images and the TIFF, EDF and raw image files.
add_library(kvr_image STATIC
  AtomicFile.cpp
  MadeFrom.cpp
  RecordTurn.cpp
  ImageMark.cpp
  MemoryImage.cpp
  MemoryImageUtils.cpp
  TiffOpen.cpp
  TiffDirectoryClaims.cpp
  TiffRead.cpp
  TiffCodecs.cpp
  TiffPieces.cpp
  TiffWrite.cpp
  EdfFiles.cpp
  EdfImage.cpp
  ImageClaims.cpp
  RawFiles.cpp
  ImageFileList.cpp)
target_link_libraries(kvr_image PUBLIC kvr_core TIFF::TIFF Boost::filesystem Boost::locale Boost::regex
  PRIVATE PkgConfig::XXHASH)

pelorix_add_tests(kvr_image_tests
  SOURCES
    AtomicFile_test.cpp
    MadeFrom_test.cpp
    ImageMark_test.cpp
    ForbiddenReads_test.cpp
    MemoryImage_test.cpp
    TiffFiles_test.cpp
    TiffOddFiles_test.cpp
    ImageClaims_test.cpp
    TiffInterop_test.cpp
    EdfFiles_test.cpp
    EdfImage_test.cpp
    EdfInterop_test.cpp
    RawFiles_test.cpp
    ImageFileList_test.cpp
  DEFINITIONS PELORIX_PYTHON="${PELORIX_PYTHON}"
  LIBS kvr_image)
