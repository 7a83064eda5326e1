# Every dependency comes from Debian packages (see scripts/install-deps.sh).
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network PrintSupport Svg Concurrent Test)
# Only the 3-D viewer's room (sources/src/interface/viewers/scene3d) draws with
# VTK; everything else sees the meshes' poly data.
find_package(VTK 9 REQUIRED COMPONENTS CommonCore CommonDataModel GUISupportQt RenderingOpenGL2 RenderingCore
  RenderingAnnotation RenderingFreeType FiltersCore FiltersSources FiltersGeneral InteractionStyle)
# The modules the viewer links; every target that links the viewer passes them
# to vtk_module_autoinit, without which VTK's OpenGL classes are never chosen.
set(PELORIX_VTK_VIEWER_MODULES
  VTK::CommonCore VTK::CommonDataModel VTK::CommonTransforms VTK::GUISupportQt VTK::RenderingOpenGL2
  VTK::RenderingCore VTK::RenderingAnnotation VTK::RenderingFreeType VTK::FiltersCore VTK::FiltersSources
  VTK::FiltersGeneral
  VTK::InteractionStyle)
find_package(Boost 1.74 REQUIRED COMPONENTS log log_setup filesystem program_options locale thread
  regex date_time system stacktrace_backtrace)
find_package(QCustomPlot REQUIRED)
find_package(TIFF REQUIRED)
find_package(kissfft CONFIG REQUIRED COMPONENTS SHARED float)
find_package(glm CONFIG REQUIRED)
find_package(OpenMP REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XRL REQUIRED IMPORTED_TARGET libxrl)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Debian's python3-xraydb / python3-xraylib are seen by the system interpreter only.
if(EXISTS /usr/bin/python3)
  set(PELORIX_PYTHON /usr/bin/python3 CACHE FILEPATH "Interpreter of the resources generator")
else()
  set(PELORIX_PYTHON ${Python3_EXECUTABLE} CACHE FILEPATH "Interpreter of the resources generator")
endif()

set(PELORIX_HAVE_CUDA OFF)
if(PELORIX_ENABLE_CUDA)
  if(NOT CMAKE_CUDA_COMPILER AND EXISTS /usr/local/cuda/bin/nvcc)
    set(CMAKE_CUDA_COMPILER /usr/local/cuda/bin/nvcc)
  endif()
  include(CheckLanguage)
  check_language(CUDA)
  if(CMAKE_CUDA_COMPILER)
    if(NOT DEFINED CMAKE_CUDA_ARCHITECTURES)
      # sm_75 machine code plus compute_75 PTX, which newer devices JIT-compile.
      set(CMAKE_CUDA_ARCHITECTURES 75)
    endif()
    enable_language(CUDA)
    set(CMAKE_CUDA_STANDARD 17)
    set(CMAKE_CUDA_STANDARD_REQUIRED ON)
    find_package(CUDAToolkit REQUIRED)
    set(PELORIX_HAVE_CUDA ON)
  endif()
endif()
message(STATUS "Pelorix: CUDA paths ${PELORIX_HAVE_CUDA}")
