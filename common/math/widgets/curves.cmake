# The curve plot of named curves against the energy axis.
target_sources(kvr_math_widgets PRIVATE CurvesWidget.cpp)

pelorix_add_gui_tests(kvr_curves_widget_tests
  SOURCES CurvesWidget_test.cpp
  LIBS kvr_math_widgets)

# A drawing that never ends fails within a minute rather than at ctest's
# default time-out.
if(PELORIX_BUILD_TESTS)
  set(_curves_timeout ${CMAKE_CURRENT_BINARY_DIR}/kvr_curves_widget_tests_timeout.cmake)
  file(WRITE ${_curves_timeout}
    "if(kvr_curves_widget_tests_TESTS)\n  set_tests_properties(\${kvr_curves_widget_tests_TESTS} PROPERTIES TIMEOUT 60)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_curves_timeout})
endif()
