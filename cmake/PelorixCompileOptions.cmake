# Compile options of our code, set before any target is defined so that every
# one of ours gets them. The dependencies' headers are system headers and stay
# out of the warnings. nvcc's host pass compiles the shared per-photon headers
# without OpenMP, so their pragmas for the CPU loops are unknown there.
add_compile_options(
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wall>
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wextra>
  $<$<COMPILE_LANGUAGE:CUDA>:-Xcompiler=-Wall,-Wextra,-Wno-unknown-pragmas>)

# Debug information kept small. The test build links more than a hundred
# programs, each carrying the debug information of every library it links: at
# -g, uncompressed, they take 18 GB, which a build machine with little free disk
# cannot hold. RelWithDebInfo keeps line tables and function names (-g1): what
# the crash reports' stack traces, the sanitizers' reports and a debugger's
# backtrace use. A Debug build keeps everything, for stepping through code.
# Debug sections are also compressed with zlib, by the assembler and the
# linker; gdb, the sanitizers and the stack traces read them as they are.
add_compile_options($<$<AND:$<CONFIG:RelWithDebInfo>,$<COMPILE_LANGUAGE:C,CXX>>:-g1>)
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
check_cxx_compiler_flag(-gz PELORIX_COMPILER_COMPRESSES_DEBUG)
check_linker_flag(CXX -gz PELORIX_LINKER_COMPRESSES_DEBUG)
if(PELORIX_COMPILER_COMPRESSES_DEBUG AND PELORIX_LINKER_COMPRESSES_DEBUG)
  add_compile_options(
    $<$<COMPILE_LANGUAGE:C,CXX>:-gz>
    $<$<COMPILE_LANGUAGE:CUDA>:-Xcompiler=-gz>)
  add_link_options(
    "$<HOST_LINK:$<$<LINK_LANGUAGE:C,CXX>:-gz>>"
    "$<HOST_LINK:$<$<LINK_LANGUAGE:CUDA>:-Xcompiler=-gz>>")
endif()

# PELORIX_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on the C++
# code, undefined behaviour fatal so that a test fails on it. Device code is not
# instrumented; the CUDA host stubs nvcc writes are not either. scripts/test.sh
# runs this build with SANITIZE=1 (see the README).
if(PELORIX_SANITIZE)
  set(_pelorix_sanitizers -fsanitize=address,undefined)
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:${_pelorix_sanitizers};-fno-omit-frame-pointer;-fno-sanitize-recover=undefined>")
  # Only the host link: the CUDA device-link step takes no sanitizer.
  add_link_options(
    "$<HOST_LINK:$<$<LINK_LANGUAGE:C,CXX>:${_pelorix_sanitizers}>>"
    "$<HOST_LINK:$<$<LINK_LANGUAGE:CUDA>:-Xcompiler=${_pelorix_sanitizers}>>")
endif()
