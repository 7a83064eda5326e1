# Spectrum of a set-up: source, filters, scintillator and camera chain, energy
# bands, plot curves and spectrum files.
add_library(pelorix_spectrum STATIC
  Spectrum.cpp
  SpectrumComponents.cpp
  SpectrumDetector.cpp
  SpectrumFiles.cpp
  SpectrumSource.cpp)
target_include_directories(pelorix_spectrum PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_spectrum PUBLIC pelorix_source pelorix_world pelorix_elements kvr_core Qt5::Core)

if(PELORIX_BUILD_TESTS)
  # A periodic table of its own with constant attenuation, for the tests here
  # and in the noise model's Monte Carlo scaling.
  add_library(pelorix_spectrum_testsupport STATIC SpectrumFixture_test.cpp)
  target_link_libraries(pelorix_spectrum_testsupport PUBLIC pelorix_spectrum pelorix_elements_testsupport GTest::gtest)
endif()

pelorix_add_tests(pelorix_spectrum_tests
  SOURCES
    Spectrum_test.cpp
    SpectrumComponents_test.cpp
    SpectrumFiles_test.cpp
    SpectrumSource_test.cpp
    SpectrumTube_test.cpp
  LIBS pelorix_spectrum pelorix_spectrum_testsupport)

# Attenuation of the shipped element tables against xraylib.
pelorix_add_tests(pelorix_spectrum_physics_tests
  SOURCES SpectrumPhysics_test.cpp
  LIBS pelorix_spectrum PkgConfig::XRL
  DEPENDS resources_elements)
