# Compile options of our code, set before any target is defined so that every
# one of ours gets them. The dependencies' headers are system headers and stay
# out of the warnings. nvcc's host pass compiles the shared per-photon headers
# without OpenMP, so their pragmas for the CPU loops are unknown there.
add_compile_options(
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wall>
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wextra>
  $<$<COMPILE_LANGUAGE:CUDA>:-Xcompiler=-Wall,-Wextra,-Wno-unknown-pragmas>)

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
