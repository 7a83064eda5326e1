# Spectrum of a set-up: source, filters, scintillator and camera chain, energy
# bands, plot curves and spectrum files.
if(TARGET pelorix_world)
  add_library(pelorix_spectrum STATIC
    Spectrum.cpp
    SpectrumComponents.cpp
    SpectrumDetector.cpp
    SpectrumFiles.cpp
    SpectrumSource.cpp)
  target_include_directories(pelorix_spectrum PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(pelorix_spectrum PUBLIC pelorix_source pelorix_world pelorix_elements kvr_core Qt5::Core)

  # These tests load a periodic table of their own with constant attenuation.
  pelorix_add_tests(pelorix_spectrum_tests
    SOURCES
      ../world/ElementFixture_test.cpp
      SpectrumFixture_test.cpp
      Spectrum_test.cpp
      SpectrumComponents_test.cpp
      SpectrumFiles_test.cpp
      SpectrumSource_test.cpp
      SpectrumTube_test.cpp
    LIBS pelorix_spectrum)

  # Attenuation of the shipped element tables against xraylib.
  pelorix_add_tests(pelorix_spectrum_physics_tests
    SOURCES SpectrumPhysics_test.cpp
    LIBS pelorix_spectrum PkgConfig::XRL)
  if(TARGET pelorix_spectrum_physics_tests)
    add_dependencies(pelorix_spectrum_physics_tests resources_elements)
  endif()
endif()

# World::getMonteCarloScaling: the spectrum and the noise model of a World.
if(TARGET pelorix_spectrum AND TARGET pelorix_noise)
  add_library(pelorix_mcscaling STATIC MonteCarloScaling.cpp)
  target_link_libraries(pelorix_mcscaling PUBLIC pelorix_spectrum pelorix_noise pelorix_world kvr_core)

  pelorix_add_tests(pelorix_mcscaling_tests
    SOURCES ../world/ElementFixture_test.cpp SpectrumFixture_test.cpp MonteCarloScaling_test.cpp
    LIBS pelorix_mcscaling)
endif()
