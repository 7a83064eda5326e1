# The two-handle range slider.
target_sources(kvr_math_widgets PRIVATE ctkRangeSlider.cpp)

pelorix_add_gui_tests(kvr_range_slider_tests
  SOURCES ctkRangeSlider_test.cpp
  LIBS kvr_math_widgets)
